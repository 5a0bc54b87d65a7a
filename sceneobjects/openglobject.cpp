#include "sceneobjects/openglobject.h"

#include <algorithm>
#include <atomic>

std::vector<COpenGLObject*> theObjects;

namespace {

IObjectGeometry* theObjectGeometry = nullptr;

// Read by the threads that move the platform, changed by the user-interface
// thread.
std::atomic<unsigned> theObjectsVersion{0};

void ObjectsChanged()
{
    theObjectsVersion.fetch_add(1, std::memory_order_release);
}

}  // namespace

void SetObjectGeometry(IObjectGeometry* geometry)
{
    theObjectGeometry = geometry;
}

IObjectGeometry* GetObjectGeometry()
{
    return theObjectGeometry;
}

unsigned ObjectsVersion()
{
    return theObjectsVersion.load(std::memory_order_acquire);
}

COpenGLObject::COpenGLObject(const std::string& name, const std::string& type)
    : m_strType(type), m_strName(name)
{
    theObjects.push_back(this);
    ObjectsChanged();
}

COpenGLObject::~COpenGLObject()
{
    if (m_nList != 0 && theObjectGeometry)
        theObjectGeometry->Release(m_nList);
    m_nList = 0;
    auto it = std::find(theObjects.begin(), theObjects.end(), this);
    if (it != theObjects.end())
        theObjects.erase(it);
    ObjectsChanged();
}

void COpenGLObject::SetName(const std::string& name)
{
    m_strName = name;
    ObjectsChanged();
}

void COpenGLObject::SetGeometryFile(const std::string& fileName)
{
    m_strGeometryFile = fileName;
    if (!theObjectGeometry)
        return;
    const unsigned list = theObjectGeometry->Compile(fileName);
    if (m_nList != 0 && m_nList != list)
        theObjectGeometry->Release(m_nList);
    m_nList = list;
}

void COpenGLObject::GetColor(float& r, float& g, float& b, float& alpha) const
{
    r = m_color[0];
    g = m_color[1];
    b = m_color[2];
    alpha = m_color[3];
}

COpenGLObject* FindObject(const std::string& name)
{
    for (COpenGLObject* object : theObjects) {
        if (object->GetName() == name)
            return object;
    }
    return nullptr;
}
