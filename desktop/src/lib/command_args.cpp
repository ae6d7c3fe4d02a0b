/*
 * Turns single members of a command's JSON arguments into C++ values. Each reader fetches its
 * member through one lookup, whose error TRY returns at once, and checks the JSON type before
 * converting. One function builds the error texts, so they share a form. Only the record reader
 * changes `args`; the others copy what they return.
 */
#include "lib/command_args.hpp"

#include <limits>

#include "base/utf8.hpp"

namespace quellora::app {

namespace {

using base::Json;
using base::Result;

// For key `n` and command `test_echo` a text reads: invalid args `n` for command `test_echo`:
// expected a boolean.
std::unexpected<base::Error> invalid(std::string_view key, std::string_view command,
                                     std::string_view why) {
  return base::fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                    "`: " + std::string(why));
}

// The named member, or the missing-key error.
Result<const Json*> member(const Json& args, std::string_view key, std::string_view command) {
  // Arguments that are no object, such as null or an array, end in the same missing-key error.
  if (args.is_object()) {
    const auto it = args.find(key);
    // Points into `args`, so it holds only as long as that value lives and keeps this member.
    if (it != args.end()) return &*it;
  }
  return invalid(key, command, "missing required key " + std::string(key));
}

}  // namespace

Result<std::uint32_t> arg_u32(const Json& args, std::string_view key, std::string_view command) {
  const Json* value = TRY(member(args, key, command));
  // The JSON reader keeps integers written without fraction or exponent as integers, and
  // everything else (3.0, 3e0) as floating point, which is refused here.
  const Json& v = *value;
  // The range is tested at 64 bits before the cast, which would turn 4294967296 into 0.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
  // The library counts unsigned numbers as integers too, so they are excluded here; what remains
  // is stored signed, and -1 fails the test against 0.
  if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 &&
      v.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(v.get<std::int64_t>());
  return invalid(key, command, "expected an unsigned 32-bit integer");
}

Result<bool> arg_bool(const Json& args, std::string_view key, std::string_view command) {
  const Json* value = TRY(member(args, key, command));
  // Nothing is converted: 1, "true" and null are refused.
  if (!value->is_boolean()) return invalid(key, command, "expected a boolean");
  return value->get<bool>();
}

Result<std::vector<QueuedRecord>> arg_records(Json& args, std::string_view key,
                                              std::string_view command) {
  // This must come first: it guarantees that the lookup below finds the member and that the array
  // reference matches its type.
  if (!TRY(member(args, key, command))->is_array())
    return invalid(key, command, "expected an array");
  auto& elements = args.find(key)->get_ref<Json::array_t&>();
  std::vector<QueuedRecord> records;
  records.reserve(elements.size());
  for (Json& element : elements) {
    // Elements are given away one by one, so when the third is refused the first two may already
    // be gone from `args`. Callers must not rely on the array afterwards.
    auto record = QueuedRecord::make(std::move(element));
    if (!record) return invalid(key, command, record.error().message);
    records.push_back(std::move(*record));
  }
  return records;
}

Result<std::vector<std::string>> arg_strings(const Json& args, std::string_view key,
                                             std::string_view command) {
  const Json* value = TRY(member(args, key, command));
  if (!value->is_array()) return invalid(key, command, "expected an array of strings");
  std::vector<std::string> strings;
  strings.reserve(value->size());
  for (const Json& element : *value) {
    // One wrong element rejects the whole call: ["a", 1] gives an error, not a shorter list.
    if (!element.is_string()) return invalid(key, command, "expected an array of strings");
    strings.push_back(element.get<std::string>());
  }
  return strings;
}

Result<std::string> arg_string(const Json& args, std::string_view key, std::string_view command) {
  const Json* value = TRY(member(args, key, command));
  if (!value->is_string()) return invalid(key, command, "expected a string");
  return value->get<std::string>();
}

}  // namespace quellora::app
