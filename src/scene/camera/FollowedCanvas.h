#pragma once
// Game::Camera::FollowedCanvas: what the follow camera asks of the 3D canvas under its
// camera entity (the world-space UI that rides on the followed object): keep its
// children's drawing order after the camera moved, and place itself again after the
// distance was set. The 3D canvas component implements it; the follow camera finds
// the first component that does among the entity and its children.
namespace Game::Camera {

class FollowedCanvas {
  public:
    virtual ~FollowedCanvas() = default;
    virtual void UpdateSibling() = 0;
    virtual void RefreshPosition() = 0;
};

}  // namespace Game::Camera
