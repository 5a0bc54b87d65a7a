#pragma once

#include "app/screenlayout.h"

// The displays the window system reports, the primary one first.
class CQtScreenLayout : public IScreenLayout {
public:
    std::vector<QRect> Screens() const override;
};
