// What the imaging floor needs of the engine above it: the named pictures of a project, and the
// frames of a sprite set by name. The engine provides them when the library starts
// (ImagingServices::Provide); until then a picture joins no project and a sprite set gives no
// frames.
#pragma once

class BaseObject;
class CMapStringToOb;
class Picture;
class Project;

class ImagingServices {
public:
    virtual ~ImagingServices() = default;

    virtual void AddPicture(Project*, Picture*) { }
    // A named picture the pool owns and deletes itself: it leaves the names through RemovePicture.
    virtual void AddPooledPicture(Project*, Picture*) { }
    virtual void RemovePicture(Project*, Picture*) { }
    virtual CMapStringToOb* GetPictureMap(BaseObject*) { return nullptr; }

    // The services the engine provided, else the floor's own.
    static ImagingServices& Get();
    // Null returns to the floor's own; the answer is the services provided before.
    static ImagingServices* Provide(ImagingServices* services);
};
