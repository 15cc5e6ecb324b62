// A core source with Qt and the framework in it.
#include "framework/afxwin.h"
#include "practice/core/AnswerSession.h"
#include <QString>
