// Forward declarations of the toolkit's classes, for headers that only pass them along.
#pragma once

struct Color;
struct Point;
struct Rect;

class Pen;
class Brush;
class Font;
class Bitmap;
class Icon;
class Region;
class ResourceImages;

class IWindow;
class IWindowHandler;
class Window;
class WindowEvent;
class WindowEvents;
class DeferredPositions;

// The shell's drag image description, filled by a widget that offers a drag image.
struct DragImageDescription;
