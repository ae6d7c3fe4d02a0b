#include "platform/gtk/restart.hpp"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gtk/program_path.hpp"

namespace quellora::platform::gtk {

void restart_program() {
  // Same program, same arguments: read them back from the kernel's copy.
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(cmdline)), {});
  std::vector<std::string> args;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    args.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The program's path, not the kernel's link: after an update that link names the old file.
  const auto& program = program_path();
  if (args.empty()) args.push_back(program.filename().string());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(program.empty() ? "/proc/self/exe" : program.c_str(), argv.data());
  _exit(127);
}

}  // namespace quellora::platform::gtk
