#pragma once

/* The stand-in recorder's control interface, exported beside the 25 library
   entries. Tests reach it through the same loaded library as the program,
   so both talk to one simulated recorder. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum RecorderFault {
    RecorderFaultBadChecksum = 1,          /* reply checksum off by one */
    RecorderFaultShortReply = 2,           /* reply cut to 7 bytes */
    RecorderFaultEmptyReply = 3,           /* no reply at all */
    RecorderFaultWrongReplyCode = 4,       /* $0002 for directory data, else $0003 */
    RecorderFaultRefuseRequest = 5,        /* UsbCommandSend answers 0 */
    RecorderFaultLengthTooLarge = 6,       /* length field larger than the packet */
    RecorderFaultFailTransfer = 7,         /* transfer ends as failed half way */
    RecorderFaultRemoveDuringTransfer = 8, /* unplugged half way through a transfer */
    RecorderFaultRefuseIdentification = 9, /* GetDeviceVidPid answers 0 */
    RecorderFaultRefuseVersion = 10,       /* GetDeviceVersion answers 0 */
    RecorderFaultRefuseTask = 11,          /* a transfer task does not start */
    RecorderFaultCutDirectoryData = 12,    /* directory data 108 bytes short: its last entry cut */
    RecorderFaultLateEndNotice = 13,       /* a transfer's end notice comes only when the next
                                              transfer starts (just before its own task runs) */
    RecorderFaultArrivalDuringTransfer =
        14, /* an arrival notice half way through a transfer, as
               after a reset of the USB port; the transfer goes on */
    RecorderFaultEndBeforeTaskReturns = 15, /* a transfer runs to its end, and its end notice is
                                               posted, before the task call returns */
    RecorderFaultEndBeforeFullPercent = 16, /* a transfer's end notice goes out while its
                                               percentage still reads below 100, and stays so */
    RecorderFaultNoEndNoticeAfterCancel = 17 /* a transfer stopped by UsbTaskCancel, or cut off
                                                by a removal (which a receiver answers with
                                                UsbTaskCancel), sends no end notice at all */
};

/* Bytes a transfer moves in one step (and the step its percentage and its
   hold advance by). */
enum { RecorderTransferStep = 1 << 20 };

/* A fault hits the next `count` matching requests (-1: every one). For reply
   faults, requestCode names the request whose reply is spoiled (0: any). */
void RecorderInjectFault(int kind, uint32_t requestCode, int count);
void RecorderClearFaults(void);

/* The folder that holds the recorder's disk ("Recorder" beside the library). */
void RecorderSetDiskFolder(const char *path);
int RecorderGetDiskFolder(char *buffer, int size);

/* Plugging in or out sends arrival or removal notices to the window given to StartPnpNotice. */
void RecorderSetPlugged(int plugged);
int RecorderIsPlugged(void);
/* Whether plugging in or out sends notices (1, the default); without them only polling finds the
 * recorder. */
void RecorderSetNotices(int enabled);
/* Arrival notices that StartPnpNotice posts for a plugged recorder before it
   returns, as a library may that also reports a device present at
   registration (default 0). */
void RecorderSetArrivalsAtRegistration(int count);

/* Bytes per second for transfers; 0 (the default) is as fast as the disk goes. */
void RecorderSetTransferSpeed(int64_t bytesPerSecond);
/* Holds the next transfers when they reach percent (-1: no hold) until released. */
void RecorderHoldTransferAt(int percent);
void RecorderReleaseTransfer(void);
/* Nonzero while a transfer task runs. */
int RecorderTransferRunning(void);

/* Directory entries per $1003 packet (default and most 574). */
void RecorderSetEntriesPerPacket(int count);

/* Values sent for one entry in place of its own, by its recorder path in the
   recorder's code page ("\ProgramFiles\a.tap"); a folder's path followed by
   "\.." names its ".." entry ("\ProgramFiles\.."). */
/* The attribute byte (read-only $01, hidden $02, system $04, directory $10, archive $20). */
void RecorderSetAttributes(const char *recorderPath, int attributes);
/* Date (Modified Julian Date) and time bytes. */
void RecorderSetEntryStamp(const char *recorderPath, int mjd, int hour, int minute, int second);
/* The type byte (1 a folder, 2 a file). */
void RecorderSetEntryType(const char *recorderPath, int type);
/* The 64-bit size. */
void RecorderSetEntrySize(const char *recorderPath, int64_t size);

/* How every entry is laid out: bits added to the attribute byte of each
   folder entry (".." included; default 0), and the byte that fills the name
   field after the name's NUL and the two unread bytes behind it (default 0). */
void RecorderSetFolderAttributes(int attributes);
void RecorderSetNameFill(int byte);
/* A folder's listings send this many entries in all, cycling through its
   entries, before the end packet; -1: they never end. A folder without
   entries sends packets without entries in their place, as many as the
   entries per packet make. By folder path, as asked for without the closing
   '\'. */
void RecorderSetListingLength(const char *recorderPath, long entries);

/* Counters for tests: calls of a library entry by name, requests by code. */
long RecorderCallCount(const char *entryName);
long RecorderRequestCount(uint32_t requestCode);
void RecorderResetCounters(void);
/* The last request: its code and payload (returns the payload length). */
int RecorderLastRequest(uint32_t *code, char *payload, int size);
/* The last task started: its two paths and end command id. */
int RecorderLastTask(char *first, char *second, int size, int *commandId);

#ifdef __cplusplus
}
#endif
