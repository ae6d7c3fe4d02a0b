// Stands in for msiexec: given "/i PACKAGE /MODE", it copies what it reads at PACKAGE to
// PACKAGE.seen, writes its own command line to PACKAGE.line, then keeps running for three
// seconds (holding whatever it inherited) and writes PACKAGE.done.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 || std::wstring(argv[1]) != L"/i") return 2;
  const std::filesystem::path package = argv[2];
  const auto beside = [&](const wchar_t* suffix) {
    return std::filesystem::path(package.wstring() + suffix);
  };
  {
    std::ifstream in(package, std::ios::binary);
    std::ofstream seen(beside(L".seen"), std::ios::binary);
    seen << in.rdbuf();
    std::wofstream(beside(L".line")) << ::GetCommandLineW();
  }
  ::Sleep(3000);
  std::ofstream(beside(L".done")) << "done";
  return 0;
}
