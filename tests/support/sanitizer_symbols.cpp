// Built into every test program of the ThreadSanitizer build. The sanitizer reads a module's
// symbols and line tables the first time a report (a suppressed one too) has a frame in it:
// about a second for the test programs and the engine on a busy machine, spent on whichever
// thread reports, perhaps a sound library's thread inside an engine call under test, which then
// overruns its bound. Reading them all before the tests start keeps that out of the calls.
#include <link.h>

#include <cstddef>

extern "C" void __sanitizer_symbolize_pc(void *pc, const char *format, char *out, size_t outSize);

namespace {

int readSymbolsOf(dl_phdr_info *module, size_t, void *)
{
    for (int i = 0; i < module->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = module->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X)) {
            char line[256];
            const auto pc = module->dlpi_addr + segment.p_vaddr + segment.p_memsz / 2;
            __sanitizer_symbolize_pc(reinterpret_cast<void *>(pc), "%L", line, sizeof line);
            break;
        }
    }
    return 0;
}

__attribute__((constructor)) void readAllSymbols()
{
    dl_iterate_phdr(readSymbolsOf, nullptr);
}

} // namespace
