// Every class of this folder that descriptions create by name.
#include "kcreator.h"
#include "kdialog.h"
#include "kdialogbase.h"
#include "kframewindow.h"
#include "kmessagebox.h"
#include "kpopupwindow.h"
#include "ktitlebar.h"

K_REGISTER_CREATOR(KPopupWindow, KWindowCreatorBase);
K_REGISTER_CREATOR(KDialogBase, KWindowCreatorBase);
K_REGISTER_CREATOR(KDialog, KWindowCreatorBase);
K_REGISTER_CREATOR(KMessageBox, KWindowCreatorBase);
K_REGISTER_CREATOR(KFrameWindow, KWindowCreatorBase);
K_REGISTER_CREATOR(KTitlebar, KWidgetCreatorBase);
