#include "app/view2.h"

CView2::CView2(int nTemplate)
    : QWidget(nullptr), m_nTemplate(nTemplate)
{
    setObjectName(QStringLiteral("dlg%1").arg(nTemplate));
}

bool CView2::Create(QWidget* parent)
{
    setParent(parent, Qt::Window | Qt::FramelessWindowHint);
    hide();
    return true;
}
