// Everything the program uses of its application framework.
#pragma once

#include "afxapp.h"
#include "afxdlg.h"
#include "afxdoc.h"
#include "afxgdi.h"
#include "afxobject.h"
#include "afxres.h"
#include "afxstr.h"
#include "afxtypes.h"
#include "afxwnd.h"
