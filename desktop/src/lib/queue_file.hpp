#pragma once
// The queue file on disk: its name, its bytes, and the replace-in-one-step write.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/error.hpp"
#include "shell/json.hpp"

namespace quellora::app {

inline constexpr const char* kQueueFileName = "offline_sadhna_queue.json";
inline constexpr const char* kQueueTempFileName = "offline_sadhna_queue.json.tmp";

// One record as compact JSON, UTF-8 written as itself.
std::string serialize_record(const shell::Json& record);

// The whole queue as one compact JSON array, UTF-8 written as itself.
std::string serialize_queue(const std::vector<shell::Json>& records);

// The records of a queue file's bytes: valid UTF-8 holding exactly one JSON array (whitespace
// around it allowed). Anything else yields nothing.
std::optional<std::vector<shell::Json>> parse_queue_file(std::string_view bytes);

// Creates `folder` (and its parents), writes `bytes` to the temporary twin, flushes it to the
// disk and renames it onto the queue file, then flushes the folder so that the rename itself
// survives a power cut. A failure carries the operating system's text; the temporary file is
// then left as it is.
shell::Result<void> write_queue_file(const std::filesystem::path& folder, std::string_view bytes);

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace quellora::app
