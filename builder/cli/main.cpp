// setup-pack: builds a setup executable from the launcher and its payload, and lists, verifies and
// extracts the payload of one already built.
#include "builder/cli/host.h"
#include "builder/cli/output_file.h"
#include "builder/cli/run_tool.h"
#include "pack/crc32.h"

#include <string>
#include <vector>

namespace {

int Main(const std::vector<std::string>& arguments) {
    InitCrc32Table();
    setup_pack::ShareOneHeapAmongThreads();
    setup_pack::RemovePendingFileOnInterrupt();
    int exitCode = setup_pack::RunTool(arguments);
    setup_pack::BlockInterruptsFromHereOn();
    return exitCode;
}

} // namespace

#ifdef _WIN32
// Linked with -municode: the arguments arrive as UTF-16, whatever the system's code page.
int wmain(int argc, wchar_t** argv) {
    return Main(setup_pack::ArgumentsText(argc, argv));
}
#else
int main(int argc, char** argv) {
    return Main(std::vector<std::string>(argv, argv + argc));
}
#endif
