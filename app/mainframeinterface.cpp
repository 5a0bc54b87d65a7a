#include "app/mainframeinterface.h"

#include <QObject>

#include "app/namedwindows.h"

IMainFrame* TheMainFrame()
{
    return dynamic_cast<IMainFrame*>(LookupNamedWindow("m_pCMainFrame"));
}
