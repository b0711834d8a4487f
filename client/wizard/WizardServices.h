// Installs the add wizards: the device services' openAddDeviceWizard and the map window's factories.
#pragma once

void registerWizardServices();
