// The framework knows nothing of the program.
#include "afxwnd.h"
#include "res/resource.h"
#include "window/WndBridge.h"
