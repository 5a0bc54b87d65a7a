#pragma once

#include <string>

class COpenGLObject;

// FindObject(name) remembered until an object is created, deleted or renamed.
// The platform and the servos look up their objects by name on every move;
// this keeps that lookup exact without a string compare per object each time.
//
// Threads: like FindObject, used by whoever moves the platform; the list
// itself changes only on the user-interface thread.
class CObjectRef {
public:
    CObjectRef() = default;
    explicit CObjectRef(const std::string& name);

    void SetName(const std::string& name);
    const std::string& GetName() const { return m_strName; }

    // The first object of that name, or null.
    COpenGLObject* Get();

private:
    std::string m_strName;
    COpenGLObject* m_pObject = nullptr;
    unsigned m_nVersion = 0;
    bool m_bValid = false;
};
