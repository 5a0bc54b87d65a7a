#pragma once

#include <QWidget>

// One of the two borderless windows of 3D mode (templates 156 and 155). The
// frame creates both hidden with its own window; they show the scene from
// the two eye positions while 3D mode is on.
class CView2 : public QWidget {
    Q_OBJECT
public:
    explicit CView2(int nTemplate);

    // Makes the window a hidden, borderless top-level window of parent.
    bool Create(QWidget* parent);

    int TemplateId() const { return m_nTemplate; }

private:
    int m_nTemplate;
};
