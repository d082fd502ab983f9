// ISettingsProvider: the typed interface through which the system reads and
// writes its named settings values. CHVLRegistry (foundation/HVLRegistry.h)
// implements it over one registry key.
#pragma once

#include "platform/mfc/ByteArray.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <string>

class CFrameWnd;

// The record kept as "Display Registry Settings": a window placement followed
// by twenty bytes the store carries unchanged.
struct sDisplaySettings {
    WINDOWPLACEMENT placement;
    BYTE extra[20];
};
static_assert(sizeof(sDisplaySettings) == 64);

// Stored forms (type, bytes): bool, char, BYTE 1-byte REG_BINARY; short 2-byte
// REG_BINARY; long, unsigned long, float 4-byte REG_BINARY; double 8-byte
// REG_BINARY; int, UINT REG_DWORD; texts REG_SZ with their NUL; byte blocks
// REG_BINARY; a CByteArray its bytes as REG_BINARY plus the REG_DWORD count
// "<name>-size of bytearray". long and unsigned long are stored in 32 bits, as
// the settings of every installation hold them; a value that does not fit is
// refused (FALSE, nothing written).
//
// A plain getter succeeds only when the value exists with its type's stored
// form and exact size (the 4-byte integer getters take REG_DWORD and 4-byte
// REG_BINARY alike, since int and long values are stored one each way); else it
// returns FALSE and leaves the output as it was. The default variants store the
// default on failure and return FALSE. Texts of any length are read.
class ISettingsProvider {
public:
    virtual ~ISettingsProvider() = default;

    // Standard strings are UTF-8; they are stored as ANSI texts, as the
    // CString setter stores them. A text that is not valid UTF-8 is refused.
    virtual BOOL SetValue(const CString& name, const std::string& value);
    virtual BOOL SetValue(const CString& name, bool value) = 0;
    virtual BOOL SetValue(const CString& name, short value) = 0;
    virtual BOOL SetValue(const CString& name, long value) = 0;
    // The count as "<name>-size of bytearray", then the bytes; the result is
    // that of the bytes.
    virtual BOOL SetValue(const CString& name, const CByteArray& value) = 0;
    virtual BOOL SetBinary(const CString& name, const BYTE* data, UINT size) = 0;
    virtual BOOL SetValue(const CString& name, LPCSTR text) = 0;
    virtual BOOL SetValue(const CString& name, const CString& value) = 0;
    virtual BOOL SetValue(const CString& name, double value) = 0;
    virtual BOOL SetValue(const CString& name, float value) = 0;
    virtual BOOL SetValue(const CString& name, unsigned long value) = 0;
    virtual BOOL SetValue(const CString& name, UINT value) = 0;
    virtual BOOL SetValue(const CString& name, int value) = 0;
    virtual BOOL SetValue(const CString& name, char value) = 0;
    virtual BOOL SetValue(const CString& name, BYTE value) = 0;
    virtual BOOL SaveBarState(CFrameWnd* frame, CString section) = 0;
    // Writes "Window" with the length field set to 44.
    virtual BOOL SaveWindowPlacement(WINDOWPLACEMENT placement) = 0;
    // Writes "Display Registry Settings" with the length field set to 44.
    virtual BOOL SaveDisplaySettings(sDisplaySettings settings) = 0;

    virtual BOOL GetValue(const CString& name, bool* out, bool defaultValue) = 0;
    virtual BOOL GetValue(const CString& name, short* out, short defaultValue) = 0;
    virtual BOOL GetValue(const CString& name, long* out, long defaultValue) = 0;
    virtual BOOL GetValue(const CString& name, CString* out, LPCSTR defaultValue) = 0;
    virtual BOOL GetValue(const CString& name, double* out, double defaultValue) = 0;
    virtual BOOL GetValue(const CString& name, float* out, float defaultValue) = 0;
    virtual BOOL GetValue(const CString& name, unsigned long* out, unsigned long defaultValue) = 0;
    virtual BOOL GetValue(const CString& name, UINT* out, UINT defaultValue) = 0;
    virtual BOOL GetValue(const CString& name, int* out, int defaultValue) = 0;
    virtual BOOL GetValue(const CString& name, char* out, char defaultValue) = 0;
    virtual BOOL GetValue(const CString& name, BYTE* out, BYTE defaultValue) = 0;
    // Reads the ANSI text and hands it over as UTF-8; on failure the output
    // keeps its text.
    virtual BOOL GetValue(const CString& name, std::string* out);
    virtual BOOL GetValue(const CString& name, bool* out) = 0;
    virtual BOOL GetValue(const CString& name, short* out) = 0;
    virtual BOOL GetValue(const CString& name, long* out) = 0;
    // Sized by the "<name>-size of bytearray" count; without the count the
    // array is emptied and the result is FALSE.
    virtual BOOL GetValue(const CString& name, CByteArray* out) = 0;
    // A REG_BINARY value of exactly size bytes.
    virtual BOOL GetBinary(const CString& name, BYTE* buffer, UINT size) = 0;
    virtual BOOL GetValue(const CString& name, CString* out) = 0;
    virtual BOOL GetValue(const CString& name, double* out) = 0;
    virtual BOOL GetValue(const CString& name, float* out) = 0;
    virtual BOOL GetValue(const CString& name, unsigned long* out) = 0;
    virtual BOOL GetValue(const CString& name, UINT* out) = 0;
    virtual BOOL GetValue(const CString& name, int* out) = 0;
    virtual BOOL GetValue(const CString& name, char* out) = 0;
    virtual BOOL GetValue(const CString& name, BYTE* out) = 0;
    virtual BOOL LoadBarState(CFrameWnd* frame, CString section) = 0;
    // Reads "Window" (44 bytes); the length field is 44 afterwards.
    virtual BOOL LoadWindowPlacement(WINDOWPLACEMENT* placement) = 0;
    // Reads "Display Registry Settings" (64 bytes).
    virtual BOOL LoadDisplaySettings(sDisplaySettings* settings) = 0;
    // The key path without "\Settings".
    virtual CString GetKeyPath() const = 0;
    // Deletes the key at path (from the current user's root) with all its
    // sub-keys; the Win32 status.
    virtual LONG DeleteKey(CString path) = 0;
};
