#pragma once

// Binding of the recorder's USB library ("XP.DLL" or "Vista.DLL", called
// "TFDLL.DLL" in messages): loaded at run time from the installer's folder,
// its 25 entries bound by name into the variables below (nullptr when absent).

#include "platform/win/WindowAbi.h"

#include <QString>
#include <cstdint>

namespace tfdllex {

using TWindowHandle = PwWindow *;

using TInitDevice = int (*)();
using TDeviceArrival = int (*)(const char *deviceName);
using TDeviceRemoval = int (*)(const char *deviceName);
using TGetDeviceVidPid = int (*)(uint32_t *vid, uint32_t *pid);
using TStartPnpNotice = int (*)(TWindowHandle window);
using TTryDeviceOpen = int (*)();
using TGetDeviceVersion = int (*)(uint16_t *version);
using TUsbWrite = int (*)(const void *data, int length);
using TUsbRead = int (*)(void *buffer, int size);
using TUsbCommandSend = int (*)(uint32_t code, const void *payload, int length);
using TGetCrc16 = int (*)(const void *data, int length);
using TGet16bit = int (*)(const void *p);
using TPut16bit = int (*)(void *p, int value);
using TGet24bit = int (*)(const void *p);
using TPut24bit = int (*)(void *p, int value);
using TGet32bit = int (*)(const void *p);
using TPut32bit = int (*)(void *p, int value);
using TExtractMjd = int (*)(int mjd, uint16_t *year, uint8_t *month, uint8_t *day, uint8_t *fifth);
using TMakeMjd = int (*)(int year, int month, int day);
using TUsbTaskFileSend = int (*)(const char *recorderPath, const char *pcPath, TWindowHandle window,
                                 int commandId);
using TUsbTaskFileSendPosi = int (*)(const char *recorderPath, const char *pcPath,
                                     TWindowHandle window, int commandId, int64_t position);
using TUsbTaskGetPercent = int (*)();
using TUsbTaskCancel = int (*)();
using TUsbTaskFileReceive = int (*)(const char *pcPath, const char *recorderPath,
                                    TWindowHandle window, int commandId);
using TUsbTaskFileReceivePosi = int (*)(const char *pcPath, const char *recorderPath,
                                        TWindowHandle window, int commandId, int64_t position);

extern void *TFDLLHandle;

extern TInitDevice InitDevice;
extern TDeviceArrival DeviceArrival;
extern TDeviceRemoval DeviceRemoval;
extern TGetDeviceVidPid GetDeviceVidPid;
extern TStartPnpNotice StartPnpNotice;
extern TTryDeviceOpen TryDeviceOpen;
extern TGetDeviceVersion GetDeviceVersion;
extern TUsbWrite UsbWrite;
extern TUsbRead UsbRead;
extern TUsbCommandSend UsbCommandSend;
extern TGetCrc16 GetCrc16;
extern TGet16bit Get16bit;
extern TPut16bit Put16bit;
extern TGet24bit Get24bit;
extern TPut24bit Put24bit;
extern TGet32bit Get32bit;
extern TPut32bit Put32bit;
extern TExtractMjd ExtractMjd;
extern TMakeMjd MakeMjd;
extern TUsbTaskFileSend UsbTaskFileSend;
extern TUsbTaskFileSendPosi UsbTaskFileSendPosi;
extern TUsbTaskGetPercent UsbTaskGetPercent;
extern TUsbTaskCancel UsbTaskCancel;
extern TUsbTaskFileReceive UsbTaskFileReceive;
extern TUsbTaskFileReceivePosi UsbTaskFileReceivePosi;

// The 25 entry names, in binding order.
extern const char *const EntryNames[25];
// The entry variable of a name (nullptr for an unknown name).
void *EntryAddress(const char *name);

// Loads "Vista.DLL" when UseVista, else "XP.DLL", from LibraryFolder(); a
// missing or unloadable file leaves the handle and every entry nullptr.
// A library loaded before is not released.
void LoadTFDLL(bool UseVista);
void UnloadTFDLL();
bool IsTFDLLLoaded();

// The folder the library is loaded from: the installer's folder.
// Until it is set, the program's own folder.
void SetLibraryFolder(const QString &folder);
QString LibraryFolder();

// The user's link choice for the next receiver: True picks "Vista.DLL".
void SelectVistaDriver(bool Value);
bool VistaDriver();

// Calls an entry; a missing entry answers 0, as a refused call does, so no
// entry is ever called through a null pointer.
template <typename Entry, typename... Args> int Call(Entry entry, Args... args) {
    return entry ? entry(args...) : 0;
}

} // namespace tfdllex
