/*
 * Holds the shared status dialog pointer, which starts out null.
 */
#include "scene/statusdialog.h"

IStatusDialog* theStatusDialog = nullptr;
