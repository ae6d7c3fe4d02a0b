#include "platform/engine_restarts.hpp"

#include <charconv>

namespace quellora::platform {

EngineRestarts::EngineRestarts(std::optional<std::string_view> mark) {
  if (!mark) return;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(mark->data(), mark->data() + mark->size(), value);
  // A mark that is not ours (or cut short) counts as no restart: at worst one more restart.
  if (error == std::errc() && end == mark->data() + mark->size() && value >= 0) last_ = Time(value);
}

bool EngineRestarts::may_restart(Time now) {
  if (last_ && now >= *last_ && now - *last_ < kCalmPeriod) return false;
  last_ = now;
  return true;
}

std::string EngineRestarts::mark() const { return last_ ? std::to_string(last_->count()) : ""; }

}  // namespace quellora::platform
