// Forward declarations of the controls and the tree item handle, for
// headers that only pass controls through.
#pragma once

class CWnd;
class CComboBox;
class CListBox;
class CTreeCtrl;
struct TreeItemHandle;
using HTREEITEM = TreeItemHandle*;
