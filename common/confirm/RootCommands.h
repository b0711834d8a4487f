// Commands and fields of edits sent to the server's root path [103, 1]: undo and redo, and the
// transaction that carries several operations (begin, parts, end).
#pragma once

#include <cstdint>

inline constexpr uint32_t ROOT_PATH_SERVICE = 103;
inline constexpr uint32_t ROOT_PATH_LIST = 1;

inline constexpr uint32_t ROOT_CMD_UNDO = 10;
inline constexpr uint32_t ROOT_CMD_REDO = 11;
inline constexpr uint32_t ROOT_CMD_BATCH_PART = 14;
inline constexpr uint32_t ROOT_CMD_BATCH_BEGIN = 15;
inline constexpr uint32_t ROOT_CMD_BATCH_END = 16;

inline constexpr uint32_t FIELD_BATCH_ID = 0x1003EF;
inline constexpr uint32_t FIELD_BATCH_DONE = 0x1003F0;
inline constexpr uint32_t FIELD_BATCH_COPY = 0x1003F1;
inline constexpr uint32_t FIELD_BATCH_PASTE = 0x1003F2;
inline constexpr uint32_t FIELD_PASTE_TARGET = 0x100411;
