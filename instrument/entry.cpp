// The four entry calls and the one teardown of a session.
#include "instrument/entry.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "framework/layout_tree.h"
#include "framework/main_window.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "instrument/calibration_image.h"
#include "instrument/companion.h"
#include "instrument/visa_binding.h"
#include "platform/clock/clock.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/signal_slots.h"

namespace {

// The records handed out by zarvik_init and not yet torn down. The entry calls look a handle up
// here before they read it, so a stale or foreign handle is refused without being touched.
std::mutex g_liveLock;
std::set<const void *> g_live;

// The mark of a working directory this panel made: a file in it naming the process that owns it,
// so that the directory of a panel that was killed can be told from everything else in the
// project's directory.
constexpr const char *kOwnerMarkName = ".owner";
constexpr const char *kOwnerSignature = "zarvik working directory";

// The start time of a process in clock ticks since boot (field 22 of its stat file) and its
// state (field 3); 0 when it cannot be read.
unsigned long long ProcessStartTime(long pid, char *state = nullptr) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE *f = std::fopen(path, "re");
    if (!f) return 0;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // The command name may hold spaces and parentheses: the fields count from the last ')'.
    const char *at = std::strrchr(text, ')');
    if (!at || !at[1] || !at[2]) return 0;
    if (state) *state = at[2];
    int field = 2;
    for (++at; *at && field < 22; ++at)
        if (*at == ' ') ++field;
    return std::strtoull(at, nullptr, 10);
}

std::string OwnerMarkText() {
    return std::string(kOwnerSignature) + "\n" + std::to_string(static_cast<long>(::getpid())) + "\n" +
           std::to_string(ProcessStartTime(::getpid())) + "\n";
}

// Writes the mark into a directory just made; false when it cannot be written whole.
bool WriteOwnerMark(const std::string &directory) {
    const std::string path = directory + "/" + kOwnerMarkName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string text = OwnerMarkText();
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = ::close(fd) == 0;
    if (whole && closed) return true;
    ::unlink(path.c_str());
    return false;
}

// Whether a directory carries this panel's mark and its owner has ended: the owner's pid names no
// process, or a process that started at another time (a pid used again). A directory that cannot
// be read, or whose mark is not exactly ours, is never taken for an ended panel's.
bool OwnerHasEnded(const std::string &directory) {
    const std::string path = directory + "/" + kOwnerMarkName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    char text[128] = {};
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < static_cast<off_t>(sizeof text))
        n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return false;
    long pid = 0;
    unsigned long long started = 0;
    char tail = 0;
    const std::string format = std::string(kOwnerSignature) + "\n%ld\n%llu\n%c";
    if (std::strncmp(text, kOwnerSignature, std::strlen(kOwnerSignature)) != 0) return false;
    if (std::sscanf(text, format.c_str(), &pid, &started, &tail) != 2 || pid <= 0) return false;
    if (text[n - 1] != '\n') return false;
    if (pid == static_cast<long>(::getpid())) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    // A process of that number is there: it is the owner unless it started at another time or
    // has ended and waits only to be reaped.
    char state = 0;
    const unsigned long long now = ProcessStartTime(pid, &state);
    if (now == 0 || started == 0) return false;
    return now != started || state == 'Z' || state == 'X';
}

// Removes the working directory the session made: its mark, then the directory when it is
// empty, never recursively, never an empty path.
void RemoveWorkingDirectory(const std::string &path) {
    if (path.empty()) return;
    ::unlink((path + "/" + kOwnerMarkName).c_str());
    ::rmdir(path.c_str());
}

std::string FormatText(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatText(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Makes the session's working directory, named by the date and time. A directory of that name that
// is already there belongs to another session (two panels opened within the same microsecond):
// its swap files are not shared, the name gets a number instead. Empty when none can be made, so
// that no swap file lands anywhere else.
std::string MakeWorkingDirectory(const std::string &projectDirectory) {
    const std::string base = FormatText("%s/tmp%f", projectDirectory.c_str(), CurrentDateTimeNumber());
    std::string path = base;
    for (int k = 1; k <= 1000; ++k) {
        const int rc = MakeDir(path);
        if (rc == 0) {
            if (WriteOwnerMark(path)) return path;
            ::rmdir(path.c_str());
            break;
        }
        if (rc != -EEXIST) break;
        path = base + "_" + std::to_string(k);
    }
    return std::string();
}

}  // namespace

int RemoveStaleWorkingDirectories(const std::string &projectDirectory) {
    if (projectDirectory.empty()) return 0;
    DIR *dir = ::opendir(projectDirectory.c_str());
    if (!dir) return 0;
    std::vector<std::string> ended;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, "tmp", 3) != 0) continue;
        const std::string path = projectDirectory + "/" + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (OwnerHasEnded(path)) ended.push_back(path);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string &path : ended) {
        // Only the files the panel puts there, and the directory once it is empty: a folder
        // inside keeps the whole directory (with its mark, so that nothing in it is lost).
        DIR *d = ::opendir(path.c_str());
        if (!d) continue;
        std::vector<std::string> files;
        bool folder = false;
        while (const dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || name == kOwnerMarkName) continue;
            struct stat st {};
            if (::lstat((path + "/" + name).c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) folder = true;
            else files.push_back(name);
        }
        ::closedir(d);
        if (folder) continue;
        for (const std::string &name : files) ::unlink((path + "/" + name).c_str());
        RemoveWorkingDirectory(path);
        if (::access(path.c_str(), F_OK) != 0) ++removed;
    }
    return removed;
}

namespace {

// Looks for the companion library and shows what its file says: a warning box when it is
// missing or changed, its version line in the about panel when it is found.
void CheckCompanionFile(SessionRecord *record) {
    std::string path;
    DirectoryList *list = FindFileOnPath(GetDir(), kCompanionFileName, path);
    uint32_t expected = 0, actual = 0, whole = 0;
    const int result = CheckEmbeddedCrc(path, &expected, &actual, &whole);
    if (result == -1) {
        MessagePopup(
            "ВНИМАНИЕ!",
            FormatText("Невозмжно определить контрольную сумму\nфайл %s не найден!", kCompanionFileName).c_str(), "OK");
    } else if (result == 1) {
        MessagePopup("ВНИМАНИЕ!",
                     FormatText("Некорректная контрольная сумма файла %s!\nCRC32=%08X. Ожидается CRC32=%08X",
                                kCompanionFileName, actual, expected)
                         .c_str(),
                     "OK");
    }
    if (result == 0 || result == 1) {
        std::string version, date;
        GetFileVersionAndDate(path, &version, &date, nullptr, nullptr);
        if (record->AboutPanel > 0 && IsPanel(record->AboutPanel))
            SetCtrlValue(record->AboutPanel, ABOUT_CERT_MSG,
                         FormatText("%s, версия:%s, дата:%s, CRC32=%08X", kCompanionFileName, version.c_str(),
                                    date.c_str(), whole));
    }
    FreeDirList(list);
}

void WaitWhile(const std::atomic<int32_t> &flag, int32_t value) {
    while (flag.load() == value) {
        ProcessSystemEvents();
        SleepMs(20);
    }
}

bool UsablePanel(int panel) { return panel > 0 && IsPanel(panel); }

}  // namespace

bool IsLiveSession(const void *handle) {
    if (!handle) return false;
    std::lock_guard<std::mutex> lock(g_liveLock);
    return g_live.count(handle) != 0;
}

void RegisterLiveSession(SessionRecord *record) {
    if (!record) return;
    std::lock_guard<std::mutex> lock(g_liveLock);
    g_live.insert(record);
}

void UnregisterLiveSession(SessionRecord *record) {
    std::lock_guard<std::mutex> lock(g_liveLock);
    g_live.erase(record);
}

int LiveSessionCount() {
    std::lock_guard<std::mutex> lock(g_liveLock);
    return static_cast<int>(g_live.size());
}

int32_t EntryInit(uint32_t nmvi, uint16_t m_num, uint16_t IDquery, uint16_t doReset, void **data) {
    if (!data) return -1;
    const int32_t hostPanel = static_cast<int32_t>(reinterpret_cast<intptr_t>(*data));
    *data = nullptr;

    uint16_t present = 0, type = 0;
    int32_t status = pelkor_m_type_q(nmvi, m_num, &present, &type);
    if (status < 0) return status;
    if (present == 0 || type != kModuleType) return status;

    char resourceName[256] = {};
    status = VisaGetAttribute(nmvi, VI_ATTR_RSRC_NAME, resourceName);
    if (status < 0) return status;
    resourceName[255] = '\0';

    const int16_t idQuery = static_cast<int16_t>(IDquery), reset = static_cast<int16_t>(doReset);
    uint32_t driverSession = 0;
    status = tolvar_init(resourceName, idQuery, reset, &driverSession);
    if (status < 0) return status;
    status = tolvar_connect(driverSession, nmvi, static_cast<int16_t>(m_num), idQuery, reset);
    if (status < 0) {
        tolvar_close(driverSession);
        return status;
    }

    SessionRecord *record = NewSessionRecord();
    if (!record) {
        tolvar_close(driverSession);
        ShowMessage(nullptr, "Не возможно занять память");
        return 4;
    }
    record->DriverSession = driverSession;
    record->UiUp = 0;
    record->HostPanel = hostPanel;
    // Cleared first, so a failed query leaves an empty text.
    char attribute[256] = {};
    pelkor_m_get_attribute(driverSession, PELKOR_ATTR_DESCRIPTION, attribute);
    attribute[255] = '\0';
    record->Caption = FormatText("мез.№ %d на %s", static_cast<int>(m_num), attribute);
    record->ModuleCount = 0;
    ModuleEntry &entry = record->Modules[0];
    entry.TypeCode = kModuleType;
    entry.SlotWords[0] = entry.SlotWords[1] = entry.SlotWords[2] = 0;
    entry.CarrierSession = nmvi;
    entry.DriverSession = driverSession;
    entry.ModuleNumber = m_num;
    entry.InUse = 0;
    // The record is new, so its language is Russian whatever the settings file will say.
    entry.DisplayName = FormatText("%s %s", ProgramTitle(record), record->Caption.c_str());

    RegisterLiveSession(record);
    *data = record;
    return 0;
}

int32_t EntryDisplay(void *vg) {
    if (!IsLiveSession(vg)) return -1;
    SessionRecord *record = static_cast<SessionRecord *>(vg);
    if (record->UiUp) {
        if (UsablePanel(record->MainPanel)) DisplayPanel(record->MainPanel);
        return 0;
    }
    // The panels come from the library's own compiled-in resource.
    static const bool resourceRegistered = uiRegisterResource(&ZarvikResource()) >= 0;
    (void)resourceRegistered;
    const int images = LoadPanel(0, IMAGES);
    record->ImagesPanel = images > 0 ? images : 0;

    record->ProjectDirectory = GetProjectDir();
    RemoveStaleWorkingDirectories(record->ProjectDirectory);
    record->WorkingDirectory = MakeWorkingDirectory(record->ProjectDirectory);
    record->ModuleCount = 1;
    BuildMainWindow(record);
    CheckCompanionFile(record);
    AcquireCalibrationImage(record, 0);

    record->UiUp = 1;
    record->EventLoopResult = RunUserInterface();
    // The loop may have ended without a quit request: the panel stays usable until one comes,
    // and nothing is freed while an operation still unwinds.
    WaitWhile(record->QuitRequested, 0);
    WaitWhile(record->RunningFlag, 1);
    // A run that was posted but has not begun yet still runs (and returns at once) first.
    WaitWhile(record->RunLoopActive, 1);

    const std::string workingDirectory = record->WorkingDirectory;
    DestroySession(record);
    RemoveWorkingDirectory(workingDirectory);
    return 0;
}

int32_t EntryHide(void *vg) {
    if (!IsLiveSession(vg)) return -1;
    SessionRecord *record = static_cast<SessionRecord *>(vg);
    if (record->UiUp) {
        if (UsablePanel(record->MainPanel)) HidePanel(record->MainPanel);
        if (UsablePanel(record->AboutPanel)) HidePanel(record->AboutPanel);
    }
    return 0;
}

int32_t EntryClose(void **vg) {
    if (!vg || !IsLiveSession(*vg)) return -1;
    SessionRecord *record = static_cast<SessionRecord *>(*vg);
    if (!IsSessionRecord(record)) return -1;
    record->QuitRequested = 1;
    if (record->UiUp) {
        // The display that runs the loop tears the session down once the loop has ended.
        QuitUserInterface(record->EventLoopResult);
        return 0;
    }
    // No loop runs for this session: a quit value kept for the next loop would end another
    // session's display at once, so none is posted.
    DestroySession(record);
    return 0;
}

int DestroySession(SessionRecord *record) {
    if (!record || !IsSessionRecord(record)) return -1;
    // From here on the handle is refused by every entry call, also by one nested in the steps
    // below.
    UnregisterLiveSession(record);
    if (record->HostPanel != 0 && IsPanel(record->HostPanel)) DisplayPanel(record->HostPanel);
    ReleaseAllSignals(record);
    CloseModuleSessions(record);
    RemoveWorkingDirectory(record->WorkingDirectory);
    if (record->UiUp) {
        // The pull-down menus of the signals' slot toolbars stand apart from every panel: they go
        // here, or nothing would ever free them.
        for (ViewRecord &view : record->ViewRecords)
            for (int k = 0; k < view.SlotCount && k < kMaxViewSlots; ++k)
                for (ToolbarItemDesc &item : view.Slots[k].Toolbar)
                    if (item.MenuBarHandle > 0 && IsMenuBar(item.MenuBarHandle)) {
                        DiscardMenuBar(item.MenuBarHandle);
                        item.MenuBarHandle = 0;
                    }
        if (UsablePanel(record->AboutPanel)) DiscardPanelSafely(record->AboutPanel);
        if (UsablePanel(record->ImagesPanel)) DiscardPanelSafely(record->ImagesPanel);
        bp_FreeTree(record->LayoutRoot);
        if (UsablePanel(record->MainPanel)) {
            HidePanel(record->MainPanel);
            DiscardPanelSafely(record->MainPanel);
        }
        record->UiUp = 0;
    }
    // A stage left open (a read begins one that the run loop ends) must not keep its thread
    // running on a freed record.
    StopProgressThread(record);
    record->Magic = 0;
    delete record;
    return 0;
}

void CloseModuleSessions(SessionRecord *record) {
    if (!record) return;
    int count = record->ModuleCount > kMaxModules ? kMaxModules : record->ModuleCount;
    if (count < 1) count = 1;
    for (int i = 0; i < count; ++i) {
        ModuleEntry &entry = record->Modules[i];
        if (entry.DriverSession == 0) continue;
        // A demonstration entry (session 1) has nothing to close.
        if (entry.DriverSession > 1) tolvar_close(entry.DriverSession);
        entry.DriverSession = 0;
    }
}

int DiscardPanelSafely(int panel) {
    if (!IsPanel(panel)) return kUiBadPanel;
    SetPanelAttr(panel, PanelAttr::CallbackFunction, static_cast<PanelCallbackPtr>(nullptr));
    SetPanelAttr(panel, PanelAttr::Dimmed, 1);
    std::vector<int> controls;
    GetPanelControls(panel, &controls);
    for (int control : controls) {
        SetCtrlAttr(panel, control, CtrlAttr::Mode, static_cast<int>(UiCtrlMode::Indicator));
        SetCtrlAttr(panel, control, CtrlAttr::CallbackFunction, static_cast<CtrlCallbackPtr>(nullptr));
    }
    std::vector<int> children;
    GetChildPanels(panel, &children);
    for (int child : children) DiscardPanelSafely(child);
    const int result = DiscardPanel(panel);
    ProcessSystemEvents();
    return result;
}

int OpenInstrumentStandalone(SessionRecord *record, uint16_t typeCode) {
    if (!record) return -1;
    record->ModuleCount = 0;
    ViSession rm = 0;
    ViFindList list = 0;
    ViUInt32 found = 0;
    char resource[VI_FIND_BUFLEN] = {};
    int32_t status = VisaOpenDefaultRM(&rm);
    record->LastDriverStatus = status;
    if (status >= 0) {
        status = VisaFindRsrc(rm, "?*INSTR", &list, &found, resource);
        record->LastDriverStatus = status;
    }
    for (ViUInt32 r = 0; status >= 0 && r < found; ++r) {
        if (r > 0) {
            std::memset(resource, 0, sizeof resource);
            status = VisaFindNext(list, resource);
            record->LastDriverStatus = status;
            if (status < 0) break;
        }
        resource[VI_FIND_BUFLEN - 1] = '\0';
        uint32_t carrier = 0;
        int32_t s = pelkor_init(resource, 1, 1, &carrier);
        record->LastDriverStatus = s;
        if (s < 0) {
            if (carrier) pelkor_close(carrier);
            continue;
        }
        for (uint16_t position = 1; position <= 4 && record->ModuleCount < kMaxModules; ++position) {
            uint16_t present = 0, type = 0;
            s = pelkor_m_type_q(carrier, position, &present, &type);
            record->LastDriverStatus = s;
            if (s < 0 || !present || type != typeCode) continue;
            uint32_t session = 0;
            char text[256 + 1] = {};
            s = tolvar_init(resource, 1, 1, &session);
            record->LastDriverStatus = s;
            if (s != 0) {
                tolvar_error_message(session, s, text);
                ShowMessage(record, "tolvar_init: %s", text);
            }
            if (s < 0) {
                if (session) tolvar_close(session);
                continue;
            }
            s = tolvar_connect(session, carrier, static_cast<int16_t>(position), 1, 1);
            record->LastDriverStatus = s;
            if (s != 0) {
                std::memset(text, 0, sizeof text);
                tolvar_error_message(session, s, text);
                ShowMessage(record, "tolvar_connect: %s", text);
            }
            if (s < 0) {
                tolvar_close(session);
                continue;
            }
            const int index = record->ModuleCount;
            ModuleEntry &entry = record->Modules[index];
            entry = ModuleEntry{};
            entry.ResourceName = resource;
            entry.DriverSession = session;
            entry.CarrierSession = carrier;
            entry.Index = static_cast<uint16_t>(index);
            entry.ModuleNumber = position;
            entry.TypeCode = type;
            entry.DisplayName =
                FormatText("%s%d: %s (%s)", Text(record, "Мез", "Mez"), index + 1, ProgramTitle(record), resource);
            record->ModuleCount = index + 1;
        }
    }
    if (list) VisaClose(list);
    if (rm) VisaClose(rm);
    record->DemoMode = 0;
    if (record->ModuleCount == 0) {
        if (AskQuestion(record, "%s",
                        Text(record, "Инструмент не найден.\nЗагрузить панель в деморежиме?",
                             "Instrument not found.\nWould you like to load panel in demo-mode?")))
            return 1;
        record->DemoMode = 1;
        for (int i = 0; i < 2; ++i) {
            ModuleEntry &entry = record->Modules[i];
            entry = ModuleEntry{};
            entry.TypeCode = typeCode;
            entry.SlotWords[0] = 0;
            entry.SlotWords[1] = 16;
            entry.SlotWords[2] = static_cast<uint16_t>(i + 1);
            entry.DriverSession = 1;
            entry.Index = static_cast<uint16_t>(i);
            // A demonstration entry's position is 0.
            entry.DisplayName = FormatText("%s (%d,%d,%d,%d)", ProgramTitle(record), entry.SlotWords[0],
                                           entry.SlotWords[1], entry.SlotWords[2], entry.ModuleNumber + 1);
        }
        record->ModuleCount = 2;
    }
    return 0;
}
