#pragma once
// Mesh effects: behaviours that change the mesh of the graphic on their object each
// time it is rebuilt (see Graphic::Rebuild).
#include "engine/ui/Mesh.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class Graphic;

// Something that changes a graphic's mesh each time it is rebuilt.
class IMeshModifier {
  public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

// The base of mesh effects: a behaviour next to a graphic whose mesh it changes.
// Enabling or disabling it marks the graphic's mesh dirty.
class BaseMeshEffect : public UIBehaviour, public IMeshModifier {
  public:
    // The graphic on the same object (null when there is none).
    Graphic* graphic() const;
    const char* TypeName() const override { return "BaseMeshEffect"; }

  protected:
    BaseMeshEffect() = default;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
