// The start-up table of the object views: which view stands under which collection type, which
// settings window opens which object type, and the notes window. zorv, the samplers and the tests
// call registerClientViews once before they open anything; nothing is registered by a static
// initialiser, which a static library would drop with the unit nobody calls.
#pragma once

// The object lists of the server's collections: "Network", "Link", "Link Type", "Log Entry",
// "Function", "Panel".
void registerObjectViews();
// The chart collections that have a view so far: "Data Source" and "Chart".
void registerChartViews();
// The stored files ("File") and the MIB ("Mib Node" listed, "Mib Module" not).
void registerFileAndMibViews();
// The table of contents under "Object List", and its enumeration as what panel elements show.
void registerTypeViews();
// The network map window for "Network Map Element" collections (listed).
void registerMapViews();
// The settings windows of the views' object types and the notes window.
void registerViewSettingsWindows();
// All of the above and the device tooltip of object columns; running it again changes nothing.
void registerClientViews();
