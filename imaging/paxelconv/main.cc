// paxelconv: converts an image file through the imaging library and the
// format handler libraries installed for it. The input's format is found
// by recognition; the output's is named with --format or found from the
// output's extension (the first format that saves files with it). The
// saving format's properties are those stored in the profile, or those
// chosen in its dialog (--properties). --print prints the image on a printer
// the spooler defines, at its own size at the page's origin.
//   exit 0 done, 1 failure (the library's error text is printed), 2 usage
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/library/printers.h"
#include "imaging/paxelconv/command_line.h"
#include "imaging/shared/binding.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/standard_options.h"
#include "platform/window/window.h"

namespace {

// The exit codes. kUsage is returned only when the arguments cannot be parsed; later failures go
// through Fail or List and end as kFailed.
constexpr int kDone = 0, kFailed = 1, kUsage = 2;

constexpr const char* kUsageText =
    "Usage: paxelconv IN OUT [--format \"SHORT NAME\"] [--properties]\n"
    "       paxelconv --format \"SHORT NAME\" --properties\n"
    "       paxelconv IN --print PRINTER [--to-file FILE]\n"
    "       paxelconv --list\n"
    "Converts the image file IN into OUT through the imaging library and the\n"
    "format handler libraries installed for it (pxlinsta -i PXLFMT16 installs\n"
    "the shipped one). IN's format is recognised from its contents. OUT is\n"
    "written in the format named by --format (a short name as --list shows\n"
    "it, in any case), else in the first format that saves files with OUT's\n"
    "extension; the format's properties are those kept in the user profile\n"
    "(application \"Paxelware Format Info\"). OUT must not exist yet.\n"
    "File names are host paths or platform paths (S:\\DIR\\FILE.BMP).\n"
    "\n"
    "  --format NAME   the format to save in\n"
    "  --properties    shows the saving format's properties dialog before it\n"
    "                  saves (Set also keeps the choice, Apply uses it this\n"
    "                  once, Cancel stops); without files, edits the format's\n"
    "                  stored properties\n"
    "  --print PRINTER prints IN on a printer the spooler defines (its name as\n"
    "                  the print dialog lists it, in the profile application\n"
    "                  \"VX_SPOOLER_PRINTER\"), at the image's own size at the\n"
    "                  page's origin, with the printer's default job properties\n"
    "  --to-file FILE  with --print: writes the printed page (PDF) into FILE,\n"
    "                  which must not exist, instead of the printer's queue\n"
    "  --list          lists the installed formats and what they can do\n"
    "  --help          shows this text\n"
    "  --version       shows the version\n"
    "\n"
    "Exit code: 0 done, 1 the conversion failed (the library's error text is\n"
    "printed), 2 the command line was not understood.\n";

// Folds ASCII letters only, so the result does not depend on the locale. Names and extensions are
// compared by folding both sides with it.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A relative host name is taken from the working directory (the platform
// would take it from the current drive's directory).
std::string FileArgument(const std::string& name) {
    // A backslash anywhere, or a colon as the second character, marks a platform path:
    // "S:\DIR\FILE.BMP" and "C:FILE.BMP" are both passed on unchanged.
    const bool platform =
        name.find('\\') != std::string::npos || (name.size() >= 2 && name[1] == ':');
    if (platform || name.empty() || name[0] == '/') return name;
    std::vector<char> cwd(4096);
    // When the working directory cannot be read, or does not fit the buffer, the name goes on as
    // it was given.
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return name;
    return std::string(cwd.data()) + "/" + name;
}

// Returns the exit code so that a caller can report and leave in one statement, as in return
// Fail(why).
int Fail(const std::string& message) {
    std::fprintf(stderr, "paxelconv: %s\n", message.c_str());
    return kFailed;
}

// The library's text for the instance's last error.
std::string ErrorText(HIAB instance) {
    // The code has to be copied before the text is asked for; afterwards the fallback below would
    // have nothing left to show.
    const ULONG code = instance->error;  // the text query consumes it
    char text[512];
    if (PxlQueryErrorString(instance, text, sizeof text) > 0) return text;
    char hex[32];
    std::snprintf(hex, sizeof hex, "error %08lX", static_cast<unsigned long>(code));
    return hex;
}

// Two parallel lists: info[i] describes the format all[i]. Both keep the enumeration's order,
// which decides which format wins when several share an extension.
struct Formats {
    std::vector<HFORMAT> all;
    std::vector<FORMATINFO> info;
};

// Collects the formats once for listing and searching. An enumeration that cannot be created gives
// empty lists, which Convert reports as no handler being installed.
Formats ListFormats(HIAB instance) {
    Formats f;
    HENUMFORMAT e = PxlCreateEnumFormat(instance, 0);
    if (e == nullptr) return f;
    // Position 0 fetches the first format and PXLENUM_NEXT each one after it, until a null handle
    // ends the loop.
    for (HFORMAT h = PxlQueryEnumFormat(e, 0); h != nullptr;
         h = PxlQueryEnumFormat(e, PXLENUM_NEXT)) {
        // Zeroed first, so a failed query leaves empty names and no capability bits instead of
        // stray memory.
        FORMATINFO info{};
        PxlQueryFormatInfo(h, &info);
        f.all.push_back(h);
        f.info.push_back(info);
    }
    // Only the enumeration is released here; the format handles gathered from it are used for the
    // rest of the run.
    PxlDestroyEnumFormat(e);
    // Reading the code is done for its effect: a later ErrorText should report the step that
    // failed, not the end of this loop.
    PxlQueryErrorCode(instance);  // the enumeration's end is no error of ours
    return f;
}

int List(const Formats& f) {
    std::printf("%-24s %-5s %-9s %s\n", "Format", "Ext.", "Can", "Description");
    for (std::size_t i = 0; i < f.all.size(); ++i) {
        const FORMATINFO& info = f.info[i];
        const bool load = info.fsProperties & PXLFMT_LOADABLE,
                   save = info.fsProperties & PXLFMT_SAVEABLE;
        std::printf("%-24s %-5s %-9s %s\n", info.szShortName, info.szExtension,
                    load && save ? "load+save"
                    : load       ? "load"
                    : save       ? "save"
                                 : "-",
                    info.szDescription);
    }
    // Output to a pipe or file is buffered, so a write error may only show at the flush; it then
    // turns into exit code 1.
    return std::fflush(stdout) == 0 ? kDone : kFailed;
}

// Compares without regard to case and returns the first match, or null. It ignores whether the
// format can save, since properties can be edited either way.
HFORMAT Named(const Formats& f, const std::string& name) {
    for (std::size_t i = 0; i < f.all.size(); ++i)
        if (Upper(f.info[i].szShortName) == Upper(name)) return f.all[i];
    return nullptr;
}

// The format's stored properties (empty when it has none), shown in its
// dialog when asked; false with the reason when the user cancelled.
bool Properties(HFORMAT format, bool dialog, std::vector<BYTE>* block, std::string* why) {
    // With no buffer the call returns the size needed; the second call below fills a block of that
    // size.
    const LONG size = PxlQueryFormatProperties(format, nullptr, PXLPROP_QUERY);
    block->clear();
    // A format without properties is fine for a plain save, which then goes ahead with an empty
    // block. It is a failure only when a dialog was asked for, as there is nothing to show.
    if (size <= 0) {
        if (dialog) *why = "the format has no properties";
        return !dialog;
    }
    block->resize(static_cast<std::size_t>(size));
    const bool stored =
        PxlQueryFormatProperties(format, block->data(), PXLPROP_QUERY) == PXLPROP_DONE;
    // The dialog gets the block as its starting values, so when nothing is stored it starts from
    // zeros and not from a partly filled buffer.
    if (!stored) std::fill(block->begin(), block->end(), BYTE{0});
    if (dialog) {
        // The dialog works on the same block, so after PXLPROP_DONE the caller finds the user's
        // choices in it.
        const LONG answer = PxlQueryFormatProperties(format, block->data(), PXLPROP_DIALOG);
        if (answer != PXLPROP_DONE) {
            *why =
                answer == PXLPROP_CANCELLED ? "cancelled" : "the properties dialog cannot be shown";
            return false;
        }
    } else if (!stored) {
        // An empty block makes Convert pass a null pointer to PxlSaveImage. The zeros must not go
        // out as if they were stored properties.
        block->clear();  // none stored: the format says what it misses
    }
    return true;
}

// The format to save in: by name, else by the output's extension.
HFORMAT SavingFormat(const Formats& f, const ConvertRequest& r, std::string* why) {
    // One key serves both searches. For "out.bmp" without --format it is "BMP" and is matched
    // against the extensions; with "--format postscript" it is "POSTSCRIPT" and is matched against
    // the short names.
    const std::string wanted = Upper(r.format.empty() ? ExtensionOf(r.output) : r.format);
    for (std::size_t i = 0; i < f.all.size(); ++i) {
        const FORMATINFO& info = f.info[i];
        const std::string key = Upper(r.format.empty() ? info.szExtension : info.szShortName);
        if (key != wanted) continue;
        // Several formats can share an extension, so one that only loads is passed over and the
        // search goes on. A format asked for by name ends the search with its own message instead.
        if (info.fsProperties & PXLFMT_SAVEABLE) return f.all[i];
        if (!r.format.empty()) {
            *why = "the format \"" + r.format + "\" cannot save files";
            return nullptr;
        }
    }
    // Reached when nothing matched, or when every format with the extension can only load. GIF
    // output ends here if the only GIF format is load-only, with "no format saves .gif files".
    if (!r.format.empty())
        *why = "no format is called \"" + r.format + "\" (see paxelconv --list)";
    else if (wanted.empty())
        *why = r.output + " has no extension: name the format with --format (see --list)";
    else
        *why = "no format saves ." + ExtensionOf(r.output) +
               " files: name one with --format (see --list)";
    return nullptr;
}

// Whether name (a host or platform path) is a regular file, or missing.
bool IsFileOrMissing(const std::string& name, bool* exists) {
    std::string host;
    struct stat st;
    *exists = DrvResolve(name.c_str(), host) == NO_ERROR && ::stat(host.c_str(), &st) == 0;
    // The mode is read only when stat has filled it. A name that does not resolve counts as
    // missing. The result is false just for things such as folders and pipes, and *exists is true
    // then.
    return !*exists || S_ISREG(st.st_mode);
}

// Prints without any saving format. Names are checked before the image is loaded, so a wrong
// printer or file name fails early, before anything is sent to the printer.
int PrintImage(HIAB instance, const ConvertRequest& r) {
    PXLPRINTER printer{};
    if (!ReadPrinter(r.printer, &printer)) {
        // The message lists what could have been typed, for example: no printer is called "Nobody"
        // (defined: Office).
        std::string known;
        for (const std::string& name : PrinterNames()) known += (known.empty() ? "" : ", ") + name;
        return Fail("no printer is called \"" + r.printer + "\" (" +
                    (known.empty() ? std::string("no printer is defined") : "defined: " + known) +
                    ")");
    }
    const std::string in = FileArgument(r.input);
    bool exists = false;
    if (!IsFileOrMissing(in, &exists)) return Fail(r.input + ": not a regular file");
    if (!exists) return Fail(r.input + ": no such file");
    if (!r.toFile.empty()) {
        const std::string out = FileArgument(r.toFile);
        // The first test sets exists and the second reads it, so the order matters. Together they
        // refuse anything already at that name, whether a regular file or not.
        if (!IsFileOrMissing(out, &exists) || exists)
            return Fail(r.toFile + ": exists already; remove it or name another file");
        std::snprintf(printer.szFileName, sizeof printer.szFileName, "%s", out.c_str());
    }
    std::snprintf(printer.szDocumentName, sizeof printer.szDocumentName, "%s", r.input.c_str());
    const HAB hab = PxlQueryHab(instance);
    // Called without a buffer for the size of the driver's default job properties, then again to
    // fetch them.
    const LONG size = DevPostDeviceModes(hab, nullptr, printer.szDriverName, printer.szDeviceName,
                                         printer.szQueueName, DPDM_QUERYJOBPROP);
    // A negative answer is an error and becomes an empty vector; converted directly to size_t it
    // would ask for a huge one. The vector has to live until PxlPrintImage returns, because
    // printer.pJobProperties points into it.
    std::vector<BYTE> properties(static_cast<std::size_t>(std::max<LONG>(size, 0)));
    if (size > 0 && DevPostDeviceModes(hab, reinterpret_cast<PDRIVDATA>(properties.data()),
                                       printer.szDriverName, printer.szDeviceName,
                                       printer.szQueueName, DPDM_QUERYJOBPROP) == DEV_OK)
        printer.pJobProperties = reinterpret_cast<PDRIVDATA>(properties.data());

    // The null format leaves it to the library to recognise the file.
    HBITMAP bitmap = PxlLoadImage(instance, nullptr, in.c_str(), nullptr);
    if (bitmap == 0) return Fail(r.input + ": " + ErrorText(instance));
    const BOOL printed = PxlPrintImage(instance, bitmap, nullptr, &printer);
    // The bitmap is deleted before the result is looked at, so success and failure both release
    // it. The error text is kept in the instance and can still be read afterwards.
    GpiDeleteBitmap(bitmap);
    if (!printed) return Fail(r.printer + ": " + ErrorText(instance));
    return kDone;
}

// Runs the parsed request on a started instance and returns the exit code. The formats are read
// first for every action, so even --list and --print fail when no handler is installed.
int Convert(HIAB instance, const ConvertRequest& r) {
    const Formats formats = ListFormats(instance);
    if (formats.all.empty())
        return Fail("no format handler library is installed (pxlinsta -i PXLFMT16 installs one)");
    if (r.action == ConvertRequest::LIST) return List(formats);
    if (r.action == ConvertRequest::PRINT) return PrintImage(instance, r);
    std::string why;
    if (r.action == ConvertRequest::PROPERTIES) {
        HFORMAT format = Named(formats, r.format);
        if (format == nullptr)
            return Fail("no format is called \"" + r.format + "\" (see paxelconv --list)");
        std::vector<BYTE> block;
        // The edited block is dropped here: keeping the choice is the dialog's own work, and the
        // exit code only tells whether it was completed.
        return Properties(format, true, &block, &why) ? kDone : Fail(r.format + ": " + why);
    }

    HFORMAT target = SavingFormat(formats, r, &why);
    if (target == nullptr) return Fail(why);
    const std::string in = FileArgument(r.input), out = FileArgument(r.output);
    bool exists = false;
    if (!IsFileOrMissing(in, &exists)) return Fail(r.input + ": not a regular file");
    if (!exists) return Fail(r.input + ": no such file");
    // An output that exists is refused before the input is loaded, so a failed run leaves the old
    // file as it was.
    if (!IsFileOrMissing(out, &exists) || exists)
        return Fail(r.output + ": exists already; remove it or name another file");

    // Loading comes before the properties dialog, so the user is not asked for settings when the
    // input turns out to be unreadable.
    HBITMAP bitmap = PxlLoadImage(instance, nullptr, in.c_str(), nullptr);
    if (bitmap == 0) return Fail(r.input + ": " + ErrorText(instance));
    std::vector<BYTE> properties;
    if (!Properties(target, r.dialog, &properties, &why)) {
        // From the load on, each way out has to delete the bitmap, and this is the one before the
        // save.
        GpiDeleteBitmap(bitmap);
        return Fail(r.output + ": " + why);
    }
    // A null properties pointer tells the format that none are stored; the handler's own error
    // text then reaches the user through ErrorText.
    const BOOL saved = PxlSaveImage(instance, target, out.c_str(),
                                    properties.empty() ? nullptr : properties.data(), bitmap);
    GpiDeleteBitmap(bitmap);
    if (!saved) return Fail(r.output + ": " + ErrorText(instance));
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    // A negative result means the arguments held no standard option to answer, and the normal
    // parse follows.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "paxelconv", kUsageText);
        rc >= 0)
        return rc;
    ConvertRequest request;
    std::string error;
    if (!ParseConvertRequest(std::vector<std::string>(argv + 1, argv + argc), &request, &error)) {
        std::fprintf(
            stderr,
            "paxelconv: %s\nUsage: paxelconv IN OUT [--format \"SHORT NAME\"] | IN --print PRINTER "
            "| --list | --help\n",
            error.c_str());
        return kUsage;
    }
    if (request.action == ConvertRequest::HELP || request.action == ConvertRequest::VERSION) {
        // Asked for after other arguments: answered as in the first place.
        const char* const asked[] = {
            argv[0], request.action == ConvertRequest::HELP ? "--help" : "--version", nullptr};
        // The rebuilt argument list puts the option first, so "paxelconv a --help" gets the same
        // answer as "paxelconv --help".
        return tessaro::kernel::answerStandardOptions(2, asked, "paxelconv", kUsageText);
    }
    // No window shows: the graphics engine needs no display.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // Read after the default above may have been set, so a session without a display is seen as
    // offscreen too.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Nine characters are compared, so a value with something after "offscreen" matches as well.
    // Leaving here is simple because nothing has been started yet.
    if (request.dialog && platform != nullptr && std::strncmp(platform, "offscreen", 9) == 0)
        return Fail("--properties shows a dialog: it needs a display");

    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HIAB instance = nullptr;
    const ULONG started = PxlInitialize(hab, &instance);
    int code;
    // Success is the library's own no-error code, so the result is compared with that and not with
    // zero.
    if (started != PxlOwnError(PXLERR_NONE)) {
        code =
            Fail(started == PxlOwnError(PXLERR_RESOLVE)
                     ? "the imaging library PAXEL16 cannot be loaded"
                     : "the imaging library does not start; is it set up (pxlinsta -i PXLFMT16)?");
    } else {
        // The instance is ended only if it was started, and before the message queue and the
        // anchor block it was created on are given up.
        code = Convert(instance, request);
        PxlTerminate(instance);
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return code;
}
