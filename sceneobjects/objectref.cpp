#include "sceneobjects/objectref.h"

#include "sceneobjects/openglobject.h"

CObjectRef::CObjectRef(const std::string& name)
    : m_strName(name)
{
}

void CObjectRef::SetName(const std::string& name)
{
    m_strName = name;
    m_bValid = false;
}

COpenGLObject* CObjectRef::Get()
{
    const unsigned version = ObjectsVersion();
    if (!m_bValid || version != m_nVersion) {
        m_pObject = FindObject(m_strName);
        m_nVersion = version;
        m_bValid = true;
    }
    return m_pObject;
}
