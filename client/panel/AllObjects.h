// The enumeration of everything a panel element can show (the collections the table of contents
// lists, the panels, maps and charts). The object views build it and install its factory at
// start-up, so that the panel tree never includes their headers; until then it is empty.
#pragma once

class IEnum;
class Session;

// A new enumeration (count 0) over the session's collections.
using AllObjectsFactory = IEnum* (*)(Session* session);

// Installs the factory (null removes it) and answers the one installed before.
AllObjectsFactory setAllObjectsFactory(AllObjectsFactory factory);
// The installed factory's enumeration, or the shared empty one: hold it in a ref_ptr.
[[nodiscard]] IEnum* createAllObjectsEnum(Session* session);
