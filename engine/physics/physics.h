#pragma once
// Rigid-body physics on Bullet: rigid bodies, colliders, constant forces, and
// the world that steps them once per fixed step and reports contacts to
// behaviours.
//
// Contacts. After every step the world compares the pairs of colliders that
// touch (contact points at distance <= 0) with the pairs of the step before:
//  - a new pair where either side is a trigger: onTriggerEnter(other) on both
//    sides; such a pair that no longer touches: onTriggerExit(other);
//  - a new pair of two solid colliders: onCollisionEnter(collision) on both.
// A pair gets exactly one enter and at most one exit, however many contact
// points it has. Each side's call goes to the live behaviours of the
// collider's object and, when that is another object, of the object of the
// collider's rigid body (and to those switched off that hear contacts when
// disabled, see behaviour.h). Every call is contained.
//
// A trigger set to meet by bounds (Collider::setMeetsByBounds) touches every
// collider whose axis-aligned bounding box overlaps its own, without testing
// the shapes: a large volume that sweeps the world costs a look-up in the
// broadphase instead of a shape test against everything it covers. It is
// exact for boxes that are not turned and rough for other shapes (a sphere
// meets it a little early across a corner); its pairs keep the rules below.
//
// A trigger set to be met only by bounds (Collider::setMetOnlyByBounds) is
// met by the triggers that meet by bounds and by nothing else: no shape is
// ever tested against it. It marks out a stretch of the world for a volume
// that sweeps it (a piece of track switched off once the volume has left it),
// and the bodies that stand or walk inside it all along cost nothing.
//
// A pair produces events only where at least one side has a rigid body: two
// colliders without a body never meet (a trigger without a body does not see
// the static boxes around it). Colliders of the same rigid body never meet.
//
// A collider that leaves the world (disabled, its object deactivated or
// destroyed) ends its pairs silently: neither side gets an exit, and calls
// still pending for it in the current step are dropped. Changing a collider's
// settings while it stays in the world keeps its pairs: one that still
// touches gets no new enter.
//
// Transforms. Before each step the world reads the transforms that game code
// changed (the objects it watches tell it of their moves, see
// TransformListener in engine/core/object.h): a collider without a body and a
// kinematic body are moved there (a kinematic body carries the velocity of
// that move into its contacts, so it pushes dynamic bodies); a dynamic body
// is teleported there and keeps its velocity. A kinematic body, and a
// trigger that follows a body (unless it meets by bounds), travel a move over
// the fixed steps left in the frame, an even share each: one frame's move is
// met step by step, so a long frame does not carry them through a trigger or
// a solid without touching it. Whatever a contact call is told, game code has
// already put the object at the end of the move. After the step every dynamic
// body that moved writes its pose back to its object. A collider's shape follows
// the lossy scale of its object.
//
// Bodies. A rigid body gathers the solid colliders on its object and on
// descendants that have no rigid body of their own (the collider's attached
// body is the nearest enabled one up the hierarchy); their shapes give its
// inertia, about the object's origin.
//
// Sleep. A dynamic body that sleeps is not simulated: gravity does not pull
// it and it costs nothing per step. It falls asleep when Bullet finds it at
// rest, or when RigidBody::sleep puts it there; an impulse, a force, a
// velocity set, a contact with a moving body or a move by game code wakes
// it. One move does not: a body without a solid collider that nothing sets
// moving (no velocity, gravity or force) stays asleep when game code moves
// it, since Bullet would only move its bounds, which meet nothing (the
// rider's ragdoll parts, posed every frame); it takes its object's pose once
// something sets it moving.
#include <cstddef>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class Runtime;
class SceneObject;
class PhysicsWorld;
class RigidBody;

namespace detail {
struct BodyProxy;
struct ColliderProxy;
// A component's place in the physics world. Copies of a component start
// outside any world.
template <class Proxy>
struct WorldLink {
  PhysicsWorld* world = nullptr;
  Proxy* proxy = nullptr;
  WorldLink() = default;
  WorldLink(const WorldLink&) {}
  WorldLink& operator=(const WorldLink&) { return *this; }
};
}  // namespace detail

class Collider : public ComponentKind<Collider> {
 public:
  bool isTrigger() const { return trigger_; }
  void setTrigger(bool trigger);
  // Whether, as a trigger, it meets other colliders by their bounding boxes
  // alone (see Contacts above); a solid collider meets by its shape whatever
  // this says.
  bool meetsByBounds() const { return meetsByBounds_; }
  void setMeetsByBounds(bool byBounds);
  // Whether, as a trigger, only triggers that meet by bounds meet it (see
  // Contacts above); a solid collider is met by its shape whatever this says.
  bool metOnlyByBounds() const { return metOnlyByBounds_; }
  void setMetOnlyByBounds(bool onlyByBounds);
  // Offset of the shape in the object's own axes (scaled with the object).
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& center);
  // The nearest enabled rigid body on this object or up its hierarchy, or nullptr.
  RigidBody* attachedRigidBody() const;

  void onEnable() override;
  void onDisable() override;
  ~Collider() override;

 protected:
  Collider() = default;
  Collider(const Collider&) = default;
  // Rebuilds the shape before the next step.
  void shapeChanged();

 private:
  friend class PhysicsWorld;
  // The shape for an object of this lossy scale (absolute values).
  virtual std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const = 0;
  // Whether the shape is the same however it turns about its own centre.
  virtual bool turnsFreely() const { return false; }

  bool trigger_ = false;
  bool meetsByBounds_ = false;
  bool metOnlyByBounds_ = false;
  Vec3 center_{0.0f};
  detail::WorldLink<detail::ColliderProxy> link_;
  // What the world keeps of the collider while it is out, for its return
  // with the same settings (a piece of track switched off until the rider
  // comes near): the shape made for this lossy scale and the collision
  // object that held it. A change of setting drops it; copies start without.
  struct Spare {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    Vec3 scale{0.0f};
    // Out of line, where Bullet's types are known.
    Spare();
    Spare(const Spare&);
    Spare& operator=(const Spare&) { return *this; }
    ~Spare();
  };
  Spare spare_;
};

class BoxCollider : public Cloneable<BoxCollider, Collider> {
 public:
  const Vec3& size() const { return size_; }
  // Negative extents are taken as positive (logged).
  void setSize(const Vec3& size);

 private:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  Vec3 size_{1.0f};
};

class SphereCollider : public Cloneable<SphereCollider, Collider> {
 public:
  float radius() const { return radius_; }
  // A radius that is not positive is logged and ignored.
  void setRadius(float radius);

 private:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  bool turnsFreely() const override { return true; }
  float radius_ = 0.5f;
};

enum class Axis { X = 0, Y = 1, Z = 2 };

class CapsuleCollider : public Cloneable<CapsuleCollider, Collider> {
 public:
  float radius() const { return radius_; }
  void setRadius(float radius);
  // End to end, caps included; a height below twice the radius gives a sphere.
  float height() const { return height_; }
  void setHeight(float height);
  Axis direction() const { return direction_; }
  void setDirection(Axis axis);

 private:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  Axis direction_ = Axis::Y;
};

class RigidBody : public Cloneable<RigidBody, Component> {
 public:
  float mass() const { return mass_; }
  // A mass that is not positive is logged and ignored.
  void setMass(float mass);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  // A kinematic body is moved only by its transform: no gravity, forces or
  // impulses; dynamic bodies bounce off it.
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool on);

  Vec3 velocity() const;
  void setVelocity(const Vec3& velocity);
  // Radians per second about the world axes.
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& velocity);
  // Changes the velocity at once by impulse / mass; ignored while kinematic.
  void addImpulse(const Vec3& impulse);
  // Applied during the next step only; ignored while kinematic.
  void addForce(const Vec3& force);
  // Moves the body's object (world pose). The next step takes the body there;
  // a kinematic body gets the velocity of the move.
  void movePosition(const Vec3& position);
  void moveRotation(const Quat& rotation);
  // Puts a dynamic body to sleep where it is (see Sleep above), such as a
  // standing ragdoll that waits to be knocked over. A body that is not in a
  // world yet, such as one on a template, goes to sleep as it enters one; so
  // do the copies made of it.
  void sleep();
  bool isSleeping() const;

  void onEnable() override;
  void onDisable() override;
  ~RigidBody() override;

 private:
  friend class PhysicsWorld;
  float mass_ = 1.0f;
  bool useGravity_ = true;
  bool kinematic_ = false;
  bool sleepOnEntry_ = false;
  // Kept while the body is outside a world.
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  detail::WorldLink<detail::BodyProxy> link_;
};

// Pushes the rigid body on its object every step while enabled: `force` in
// world axes, `relativeForce` in the body's own axes.
class ConstantForce : public Cloneable<ConstantForce, Component> {
 public:
  Vec3 force{0.0f};
  Vec3 relativeForce{0.0f};

  void onEnable() override;
  void onDisable() override;
  ~ConstantForce() override;

 private:
  friend class PhysicsWorld;
  detail::WorldLink<void> link_;
};

// What a behaviour learns of a solid contact; seen from its own side.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  SceneObject* object = nullptr;   // the other collider's object
  RigidBody* rigidBody = nullptr;  // the other collider's rigid body, or nullptr
  Vec3 point{0.0f};                // a contact point, world space
  Vec3 normal{0.0f};               // from the other collider toward this one
  Vec3 relativeVelocity{0.0f};     // the other's velocity minus this one's, before the step
};

class PhysicsWorld {
 public:
  // The world of this runtime; the first call makes it, provides it as a
  // service and registers its step with Stage::FixedStep.
  static PhysicsWorld& of(Runtime& runtime);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 gravity() const;
  void setGravity(const Vec3& gravity);

  // One step of dt seconds: read moved transforms, simulate, write dynamic
  // poses back, deliver contact calls. The fixed-step stage calls it, with
  // the frame's steps still to run (this one included), over which the
  // moves of kinematic bodies and of triggers that follow a body are spread.
  void step(float dt, int stepsLeftInFrame = 1);

  // From the next step on, no collider of one body meets a collider of the
  // other (no contact, no events; a trigger pair between them gets its exit),
  // or, with `ignore` false, they meet again. It lasts while both bodies stay
  // in the world. A body outside the world is logged and changes nothing.
  void ignoreCollision(const RigidBody& a, const RigidBody& b, bool ignore = true);

  // Colliders and bodies currently in the world.
  std::size_t colliderCount() const;
  std::size_t bodyCount() const;

  // Told just before and just after each step's call of Bullet's
  // stepSimulation, so that a benchmark can weigh the layer around Bullet
  // against Bullet's own work; nullptr (the default) for none.
  class BulletStepObserver {
   public:
    virtual void bulletStepBegins() = 0;
    virtual void bulletStepEnded() = 0;

   protected:
    ~BulletStepObserver() = default;
  };
  void setBulletStepObserver(BulletStepObserver* observer);

 private:
  friend class Collider;
  friend class RigidBody;
  friend class ConstantForce;
  struct Impl;
  PhysicsWorld();

  void add(Collider& collider);
  void remove(Collider& collider);
  void shapeChanged(Collider& collider);
  void add(RigidBody& body);
  void remove(RigidBody& body);
  void modeChanged(RigidBody& body);
  void sleep(RigidBody& body);
  bool isSleeping(const RigidBody& body) const;
  void add(ConstantForce& force);
  void remove(ConstantForce& force);
  Vec3 velocity(const RigidBody& body) const;
  Vec3 angularVelocity(const RigidBody& body) const;
  void setVelocity(RigidBody& body, const Vec3& linear, const Vec3& angular);
  void addImpulse(RigidBody& body, const Vec3& impulse);
  void addForce(RigidBody& body, const Vec3& force);

  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
