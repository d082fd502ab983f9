// Text helpers that need the file system or the user's environment; the
// pure text helpers are in foundation/TextUtils.h.
#pragma once

#include "platform/mfc/String.h"

// The help file of a program: "<folder>/Help/<title><suffix>.chm", where
// the suffix names the user interface language ("-de", "-en", ...). Falls
// back to the English file, then to the file without suffix, which is
// returned whether it exists or not.
CString GetLocalizedHelpFilePath(const CString& modulePath);
