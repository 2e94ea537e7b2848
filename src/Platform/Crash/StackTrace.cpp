/*
 * Captures return addresses of the running process and turns them into lines of text.
 * captureFrames takes the stack with backtrace() and framesFrom cuts it to start at the caller;
 * describeWith then formats each frame through a look-up passed in. That look-up is a Symbolizer
 * of its own in describeFrames, and the shared KnownLocations cache behind its mutex in traceText.
 * A Symbolizer asks libdwfl first and falls back to dladdr() where libdwfl offers no module for
 * the address.
 */
#include "Platform/Crash/StackTrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <link.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace StackTrace {
namespace {

constexpr int maximumFrames = 128;

QString demangled(const char *name)
{
    if (!name)
        return {};
    int status = 0;
    // __cxa_demangle() returns a malloc'd buffer, hence the free() deleter. A name that is not a
    // mangled C++ one, such as main, makes it fail and is shown as it is.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : name);
}

QString fileName(const char *path)
{
    const QString whole = QString::fromUtf8(path ? path : "");
    // Without a slash lastIndexOf() gives -1, so the cut starts at 0 and the whole name stays.
    return whole.mid(whole.lastIndexOf(QLatin1Char('/')) + 1);
}

// One view of the process's modules, used by one thread. A crash report builds
// its own, so a crash handler never waits for another user.
class Symbolizer
{
public:
    Symbolizer()
    {
        m_callbacks.find_elf = dwfl_linux_proc_find_elf;
        m_callbacks.find_debuginfo = dwfl_standard_find_debuginfo;
        // The libdwfl session keeps pointers to m_callbacks and, through it, to m_debugInfoPath.
        // Both must stay at their address while m_dwfl lives, which is one reason the class cannot
        // be copied; the other is that the destructor ends the session.
        m_callbacks.debuginfo_path = &m_debugInfoPath;
        m_dwfl = dwfl_begin(&m_callbacks);
        if (!m_dwfl)
            return;
        dwfl_report_begin(m_dwfl);
        const bool reported = dwfl_linux_proc_report(m_dwfl, getpid()) == 0;
        dwfl_report_end(m_dwfl, nullptr, nullptr);
        // A session without the module list is of no use. Ending it and leaving m_dwfl null sends
        // every locate() to the dynamic symbols.
        if (!reported) {
            dwfl_end(m_dwfl);
            m_dwfl = nullptr;
        }
    }
    ~Symbolizer()
    {
        if (m_dwfl)
            dwfl_end(m_dwfl);
    }
    Symbolizer(const Symbolizer &) = delete;
    Symbolizer &operator=(const Symbolizer &) = delete;

    std::optional<CodeLocation> locate(quintptr address) const
    {
        if (m_dwfl) {
            if (Dwfl_Module *module = dwfl_addrmodule(m_dwfl, address))
                return fromDebugInfo(module, address);
        }
        return fromDynamicSymbols(address);
    }

private:
    static CodeLocation fromDebugInfo(Dwfl_Module *module, quintptr address)
    {
        CodeLocation location;
        location.address = address;
        const char *moduleName =
            dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        location.moduleName = fileName(moduleName);
        GElf_Off offset = 0;
        GElf_Sym symbol;
        if (const char *name = dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr)) {
            location.procedureName = demangled(name);
            location.offset = offset;
        }
        // The call site goes first: for inlined code dwfl_module_getsrc() would give the line of
        // the inlined body. It is asked only when no inlining was found or its call site could not
        // be read.
        if (callSiteInFunction(module, address, location))
            return location;
        if (Dwfl_Line *line = dwfl_module_getsrc(module, address)) {
            int lineNumber = 0;
            if (const char *source = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr)) {
                location.unitName = QString::fromUtf8(source);
                location.lineNumber = lineNumber;
            }
        }
        return location;
    }

    // For code inlined into a function, the line of the function that the
    // inlining started from: the report names the function, so its own file and
    // line belong beside it, not a line of some header.
    static bool callSiteInFunction(Dwfl_Module *module, quintptr address, CodeLocation &location)
    {
        Dwarf_Addr bias = 0;
        Dwarf_Die *unit = dwfl_module_addrdie(module, address, &bias);
        if (!unit)
            return false;
        Dwarf_Die *scopes = nullptr;
        // The debug information holds addresses as linked, so the module's load bias is taken off.
        // Scopes come innermost first; a count of 0 or -1 skips the loop, and free() then accepts
        // the null pointer.
        const int count = dwarf_getscopes(unit, address - bias, &scopes);
        bool found = false;
        // Walking from the outermost scope inwards finds the first inlining made directly in the
        // real function. With f inlining g, and g inlining h, this gives the line in f that calls
        // g, not the line in g that calls h.
        for (int i = count - 1; i >= 0 && !found; --i) {
            if (dwarf_tag(&scopes[i]) != DW_TAG_inlined_subroutine)
                continue;
            Dwarf_Attribute attribute;
            Dwarf_Word file = 0;
            Dwarf_Word line = 0;
            Dwarf_Files *files = nullptr;
            size_t fileCount = 0;
            if (dwarf_formudata(dwarf_attr(&scopes[i], DW_AT_call_file, &attribute), &file) == 0
                && dwarf_formudata(dwarf_attr(&scopes[i], DW_AT_call_line, &attribute), &line) == 0
                && dwarf_getsrcfiles(unit, &files, &fileCount) == 0 && file < fileCount) {
                if (const char *source = dwarf_filesrc(files, file, nullptr, nullptr)) {
                    location.unitName = QString::fromUtf8(source);
                    location.lineNumber = int(line);
                    found = true;
                }
            }
            // Only the outermost inlining counts. If its file or line cannot be read, a deeper one
            // would name a line outside the function, so the search ends and the caller takes the
            // plain source line.
            break;
        }
        std::free(scopes);
        return found;
    }

    static std::optional<CodeLocation> fromDynamicSymbols(quintptr address)
    {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(address), &info) == 0)
            return std::nullopt;
        CodeLocation location;
        location.address = address;
        location.moduleName = fileName(info.dli_fname);
        // dladdr() can find the module but no symbol near the address; name and offset then stay
        // empty and 0.
        if (info.dli_sname) {
            location.procedureName = demangled(info.dli_sname);
            location.offset = address - reinterpret_cast<quintptr>(info.dli_saddr);
        }
        return location;
    }

    Dwfl_Callbacks m_callbacks{};
    char *m_debugInfoPath = nullptr;
    Dwfl *m_dwfl = nullptr;
};

QString frameLine(int index, quintptr address, const std::optional<CodeLocation> &location)
{
    QString line = QStringLiteral("#%1 %2").arg(index, 2).arg(addressText(address));
    if (!location)
        return line;
    if (!location->procedureName.isEmpty())
        line += QStringLiteral(" %1+0x%2").arg(location->procedureName).arg(location->offset, 0, 16);
    if (location->lineNumber > 0)
        line += QStringLiteral(" (%1:%2)").arg(location->unitName).arg(location->lineNumber);
    if (!location->moduleName.isEmpty())
        line += QStringLiteral(" [%1]").arg(location->moduleName);
    return line;
}

// One line per frame, each address looked up through `locate`.
template <typename Locate>
QStringList describeWith(const std::vector<void *> &frames, bool firstIsExact, Locate &&locate)
{
    QStringList lines;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto address = reinterpret_cast<quintptr>(frames[i]);
        // A return address points behind its call, which may already be another line or, after a
        // call that never returns, another function. For a 5-byte call at 0x1000 the stack holds
        // 0x1005 and 0x1004 is looked up. An exact first frame is used unchanged, and so is 0,
        // where subtracting would wrap round.
        const bool returnAddress = !(i == 0 && firstIsExact) && address != 0;
        std::optional<CodeLocation> location = locate(returnAddress ? address - 1 : address);
        if (location) {
            // Put back what the frame really holds: the look-up of 0x1004 gave the offset one too
            // low as well.
            location->address = address;
            if (returnAddress)
                ++location->offset;
        }
        lines.append(frameLine(int(i), address, location));
    }
    return lines;
}

// How many modules the process has unloaded so far.
unsigned long long moduleUnloads()
{
    unsigned long long unloads = 0;
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t size, void *data) {
            // The C library passes the size of its own structure; a shorter one lacks this field,
            // and the count then stays 0.
            if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs))
                *static_cast<unsigned long long *>(data) = info->dlpi_subs;
            return 1; // every module tells the same count
        },
        &unloads);
    return unloads;
}

// The running program's traces (each failed check keeps one) come from the
// same code again and again, and a fresh symbolizer reads and inflates the
// program's debug information anew each time: seconds for a large program on a
// busy machine. So what a look-up found is
// kept by address while no module is unloaded (a module loaded later takes no
// address that was found), and new addresses are looked up by one trace at a
// time: threads failing together read the information once.
class KnownLocations
{
public:
    // The lock is held for the whole trace, so a second thread finds the first one's results
    // instead of reading the debug information again. Entries are keyed by the address looked up,
    // one below a return address, and describeWith corrects only its own copy.
    QStringList describe(const std::vector<void *> &frames)
    {
        std::lock_guard guard(m_lock);
        // After an unload another module may take the same addresses, so everything found before
        // is dropped.
        if (const unsigned long long unloads = moduleUnloads(); unloads != m_unloads) {
            m_known.clear();
            m_unloads = unloads;
        }
        std::unique_ptr<Symbolizer> symbolizer;
        return describeWith(frames, false, [&](quintptr address) -> std::optional<CodeLocation> {
            if (const auto known = m_known.find(address); known != m_known.end())
                return known->second;
            // Made at the first unknown address and shared by the rest of this trace; a trace
            // whose addresses are all known reads no debug information.
            if (!symbolizer) {
                symbolizer = std::make_unique<Symbolizer>();
                ++m_symbolizers;
            }
            std::optional<CodeLocation> location = symbolizer->locate(address);
            // A failed look-up is not kept, since a module loaded later may cover that address.
            if (location) {
                // Clearing everything at the limit keeps the memory bounded without tracking use;
                // later traces fill the map again.
                if (m_known.size() >= maximumKnown)
                    m_known.clear();
                m_known.emplace(address, *location);
            }
            return location;
        });
    }

    int symbolizers()
    {
        std::lock_guard guard(m_lock);
        return m_symbolizers;
    }

private:
    static constexpr std::size_t maximumKnown = 4096; // a few hundred kilobytes at most

    std::mutex m_lock;
    unsigned long long m_unloads = 0;
    std::unordered_map<quintptr, CodeLocation> m_known;
    int m_symbolizers = 0;
};

KnownLocations &knownLocations()
{
    static KnownLocations locations;
    return locations;
}

} // namespace

// Must not be inlined: __builtin_return_address(0) has to be the address in the direct caller,
// which framesFrom searches for. A skip larger than the stack gives an empty list, a negative one
// counts as 0.
__attribute__((noinline)) std::vector<void *> captureFrames(int skip)
{
    void *frames[maximumFrames];
    const int count = backtrace(frames, maximumFrames);
    // Found by our caller's return address: a sanitizer's wrapper of backtrace()
    // adds a frame of its own.
    const std::vector<void *> fromCaller = framesFrom(frames, count, __builtin_return_address(0), 1);
    const std::size_t skipped = std::min(fromCaller.size(), std::size_t(std::max(skip, 0)));
    return std::vector<void *>(fromCaller.begin() + std::ptrdiff_t(skipped), fromCaller.end());
}

std::vector<void *> framesFrom(void *const *frames, int count, const void *start, int fallbackSkip)
{
    // Clamped to 0..count, so the range below is valid even for an empty stack or a large
    // fallbackSkip.
    int first = std::min(count, std::max(fallbackSkip, 0));
    for (int i = 0; i < count; ++i) {
        if (frames[i] == start) {
            first = i;
            break;
        }
    }
    return std::vector<void *>(frames + first, frames + count);
}

void *interruptedProgramCounter(const void *signalContext)
{
    const auto *context = static_cast<const ucontext_t *>(signalContext);
    if (!context)
        return nullptr;
#if defined(__x86_64__)
    return reinterpret_cast<void *>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<void *>(context->uc_mcontext.pc);
#else
    return nullptr;
#endif
}

std::optional<CodeLocation> locate(quintptr address)
{
    if (address == 0)
        return std::nullopt;
    return Symbolizer().locate(address);
}

QStringList describeFrames(const std::vector<void *> &frames, bool firstIsExact)
{
    // A Symbolizer for this call alone, so the mutex of KnownLocations is not touched: a crash
    // while another thread holds it cannot block the report.
    const Symbolizer symbolizer;
    return describeWith(frames, firstIsExact, [&](quintptr address) { return symbolizer.locate(address); });
}

QString traceText(const std::vector<void *> &frames)
{
    return knownLocations().describe(frames).join(QStringLiteral("\r\n"));
}

// The extra 1 drops this function's own frame, which captureFrames would list first; being inlined
// would make that count wrong.
__attribute__((noinline)) QString currentStackTrace(int skip) { return traceText(captureFrames(skip + 1)); }

int currentTraceSymbolizers() { return knownLocations().symbolizers(); }

QString addressText(quintptr address)
{
    return QStringLiteral("%1").arg(address, int(sizeof(quintptr) * 2), 16, QLatin1Char('0')).toUpper();
}

} // namespace StackTrace
