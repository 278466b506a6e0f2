/*
 * Loads one of two USB driver libraries at run time and binds its functions to global pointers. A
 * table pairs each exported name with its pointer, and loading, clearing and lookup by name all
 * walk that table. The folder is a stored setting read at the moment of loading, so it has to be
 * set before LoadTFDLL; the Vista choice is only kept here, and the caller passes it in. Unloading
 * sets the pointers back to null, and this also happens when the program ends.
 */
#include "usblink/tfdllex.h"

#include "platform/win/SharedLibrary.h"

#include <QCoreApplication>
#include <cstring>

namespace tfdllex {

void *TFDLLHandle = nullptr;

// Null until LoadTFDLL binds them and again after UnloadTFDLL, so code that may run without the
// library has to test a pointer before calling through it.
TInitDevice InitDevice = nullptr;
TDeviceArrival DeviceArrival = nullptr;
TDeviceRemoval DeviceRemoval = nullptr;
TGetDeviceVidPid GetDeviceVidPid = nullptr;
TStartPnpNotice StartPnpNotice = nullptr;
TTryDeviceOpen TryDeviceOpen = nullptr;
TGetDeviceVersion GetDeviceVersion = nullptr;
TUsbWrite UsbWrite = nullptr;
TUsbRead UsbRead = nullptr;
TUsbCommandSend UsbCommandSend = nullptr;
TGetCrc16 GetCrc16 = nullptr;
TGet16bit Get16bit = nullptr;
TPut16bit Put16bit = nullptr;
TGet24bit Get24bit = nullptr;
TPut24bit Put24bit = nullptr;
TGet32bit Get32bit = nullptr;
TPut32bit Put32bit = nullptr;
TExtractMjd ExtractMjd = nullptr;
TMakeMjd MakeMjd = nullptr;
TUsbTaskFileSend UsbTaskFileSend = nullptr;
TUsbTaskFileSendPosi UsbTaskFileSendPosi = nullptr;
TUsbTaskGetPercent UsbTaskGetPercent = nullptr;
TUsbTaskCancel UsbTaskCancel = nullptr;
TUsbTaskFileReceive UsbTaskFileReceive = nullptr;
TUsbTaskFileReceivePosi UsbTaskFileReceivePosi = nullptr;

// The position matters: bindings() pairs these names with the pointers by index. A new entry needs
// its name here, its row there and the count of 25 raised in both arrays and in the loops.
const char *const EntryNames[25] = {"InitDevice",
                                    "DeviceArrival",
                                    "DeviceRemoval",
                                    "GetDeviceVidPid",
                                    "StartPnpNotice",
                                    "TryDeviceOpen",
                                    "GetDeviceVersion",
                                    "UsbWrite",
                                    "UsbRead",
                                    "UsbCommandSend",
                                    "GetCrc16",
                                    "Get16bit",
                                    "Put16bit",
                                    "Get24bit",
                                    "Put24bit",
                                    "Get32bit",
                                    "Put32bit",
                                    "ExtractMjd",
                                    "MakeMjd",
                                    "UsbTaskFileSend",
                                    "UsbTaskFileSendPosi",
                                    "UsbTaskGetPercent",
                                    "UsbTaskCancel",
                                    "UsbTaskFileReceive",
                                    "UsbTaskFileReceivePosi"};

namespace {

struct Binding {
    const char *name;
    void **variable;
};

// Lets function pointers of different types share one table by treating each variable as a plain
// void pointer, the form in which librarySymbol's result is stored.
template <typename F> void **slot(F &variable) {
    return reinterpret_cast<void **>(&variable);
}

// The table holds the addresses of the pointer variables, not their values, so it is built once
// and stays valid over any number of loads and unloads.
const Binding *bindings() {
    static const Binding table[25] = {{EntryNames[0], slot(InitDevice)},
                                      {EntryNames[1], slot(DeviceArrival)},
                                      {EntryNames[2], slot(DeviceRemoval)},
                                      {EntryNames[3], slot(GetDeviceVidPid)},
                                      {EntryNames[4], slot(StartPnpNotice)},
                                      {EntryNames[5], slot(TryDeviceOpen)},
                                      {EntryNames[6], slot(GetDeviceVersion)},
                                      {EntryNames[7], slot(UsbWrite)},
                                      {EntryNames[8], slot(UsbRead)},
                                      {EntryNames[9], slot(UsbCommandSend)},
                                      {EntryNames[10], slot(GetCrc16)},
                                      {EntryNames[11], slot(Get16bit)},
                                      {EntryNames[12], slot(Put16bit)},
                                      {EntryNames[13], slot(Get24bit)},
                                      {EntryNames[14], slot(Put24bit)},
                                      {EntryNames[15], slot(Get32bit)},
                                      {EntryNames[16], slot(Put32bit)},
                                      {EntryNames[17], slot(ExtractMjd)},
                                      {EntryNames[18], slot(MakeMjd)},
                                      {EntryNames[19], slot(UsbTaskFileSend)},
                                      {EntryNames[20], slot(UsbTaskFileSendPosi)},
                                      {EntryNames[21], slot(UsbTaskGetPercent)},
                                      {EntryNames[22], slot(UsbTaskCancel)},
                                      {EntryNames[23], slot(UsbTaskFileReceive)},
                                      {EntryNames[24], slot(UsbTaskFileReceivePosi)}};
    return table;
}

void clearEntries() {
    for (int i = 0; i < 25; ++i)
        *bindings()[i].variable = nullptr;
}

struct State {
    QString folder;
    bool vista = false;
};

// Created on first use, so the settings can be reached even while other static objects are still
// being constructed.
State &state() {
    static State s;
    return s;
}

// Unloads the library once when the program ends.
struct Finalisation {
    // Runs during static destruction, when state() may already be gone; UnloadTFDLL therefore has
    // to manage without the settings.
    ~Finalisation() { UnloadTFDLL(); }
} finalisation;

} // namespace

// Compares names exactly, including case. Null means either an unknown name or an entry that is
// not bound at present.
void *EntryAddress(const char *name) {
    for (int i = 0; i < 25; ++i) {
        if (std::strcmp(bindings()[i].name, name) == 0)
            return *bindings()[i].variable;
    }
    return nullptr;
}

// The parameter alone picks the library; VistaDriver() is not consulted.
void LoadTFDLL(bool UseVista) {
    TFDLLHandle = platform::loadLibrary(LibraryFolder(), UseVista ? QStringLiteral("Vista.DLL")
                                                                  : QStringLiteral("XP.DLL"));
    if (!TFDLLHandle) {
        // Without this, pointers bound by an earlier load would survive a failed one.
        clearEntries();
        return;
    }
    // No entry is checked here: a loaded library does not prove that each pointer is set, which is
    // why the packet exchange tests the ones it needs.
    for (int i = 0; i < 25; ++i)
        *bindings()[i].variable = platform::librarySymbol(TFDLLHandle, bindings()[i].name);
}

void UnloadTFDLL() {
    platform::freeLibrary(TFDLLHandle);
    TFDLLHandle = nullptr;
    // The pointers lead into the library's code and must not outlive it.
    clearEntries();
}

bool IsTFDLLLoaded() {
    return TFDLLHandle != nullptr;
}

// Affects the next LoadTFDLL only; a library already loaded stays. An empty folder brings back the
// default, the program's own directory.
void SetLibraryFolder(const QString &folder) {
    state().folder = folder;
}

QString LibraryFolder() {
    if (!state().folder.isEmpty())
        return state().folder;
    return QCoreApplication::applicationDirPath();
}

// Only remembers the choice; a loaded library is not exchanged.
void SelectVistaDriver(bool Value) {
    state().vista = Value;
}
bool VistaDriver() {
    return state().vista;
}

} // namespace tfdllex
