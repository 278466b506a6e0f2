#pragma once

/* The C face of a hidden message window, for libraries loaded at run time.
   A library gets a window as a PwWindow pointer and reaches it only through
   the function pointers inside, so it needs neither Qt nor the program.
   A handle stays callable after its window is gone: calls then do nothing
   and answer 0, as a call on a destroyed window does. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { PW_WM_COMMAND = 0x0111, PW_WM_TIMER = 0x0113, PW_WM_DEVICECHANGE = 0x0219 };

enum { PW_DBT_DEVICEARRIVAL = 0x8000, PW_DBT_DEVICEREMOVECOMPLETE = 0x8004 };

enum { PW_DBT_DEVTYP_VOLUME = 2, PW_DBT_DEVTYP_PORT = 3, PW_DBT_DEVTYP_DEVICEINTERFACE = 5 };

enum { PW_DEVICE_NAME_MAX = 260 };

/* The record a device-change notice points to in its LParam. */
typedef struct PwDeviceBroadcast {
    uint32_t size;
    uint32_t deviceType;
    uint32_t reserved;
    char name[PW_DEVICE_NAME_MAX];
} PwDeviceBroadcast;

enum { PW_WINDOW_MAGIC = 0x4E575750 /* "PWWN" */ };

typedef struct PwWindow PwWindow;
struct PwWindow {
    uint32_t magic;
    /* Handled before it returns; only from the window's own thread (else 0). */
    intptr_t (*send)(PwWindow *window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    /* From any thread; handled later on the window's thread. Nonzero = queued. */
    int (*post)(PwWindow *window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    /* A device-change notice whose record is copied, so it lives until handled. */
    int (*postDeviceChange)(PwWindow *window, uint32_t event, uint32_t deviceType,
                            const char *deviceName);
};

#ifdef __cplusplus
}
#endif
