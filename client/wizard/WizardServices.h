// Installs the add-device wizard as the device services' openAddDeviceWizard.
#pragma once

void registerWizardServices();
