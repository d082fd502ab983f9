// The window and control model, kept apart from platform/mfc/Afx.h because
// the MFC layer must not depend on it.
#pragma once

#include "platform/mfc/Afx.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ControlsFwd.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Wnd.h"
