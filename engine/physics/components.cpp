// Settings and lifecycle of the physics components; the Bullet side lives in
// physics_world.cpp.
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {

// Checks and stores the settings of colliders, rigid bodies and constant forces, builds Bullet
// shapes from them, and passes changes on to the PhysicsWorld the component is in. Enabling a
// component joins its runtime's world; disabling or destroying it leaves through link_.world,
// which is null outside a world. Collider changes only mark the collider for a rebuild before the
// next step, which calls makeShape, while body changes reach Bullet through the world's own
// methods. Outside a world a body's fields hold its state, and they seed the Bullet body when it
// enters.
bool positive(float value) { return std::isfinite(value) && value > 0.0f; }

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string where(const Component& c) { return c.object().path() + " (" + c.typeName() + ")"; }

// Null when the object has no runtime. Otherwise the first component to ask creates the world, so
// only the enabling paths use this; leaving goes by link_.
PhysicsWorld* worldFor(const Component& c) {
  Runtime* runtime = c.object().runtime();
  return runtime ? &PhysicsWorld::of(*runtime) : nullptr;
}

// Shapes keep their collision margin inside their extents; a thin one gets a
// margin that fits.
void fitMargin(btConvexInternalShape& shape, float smallestHalfExtent) {
  // With a margin of 0.04, a half extent of 0.06 is below 0.08 and gets a margin of 0.03.
  if (smallestHalfExtent < shape.getMargin() * 2.0f) shape.setMargin(smallestHalfExtent * 0.5f);
}

// Floor for half extents and radii, so that a zero size or scale still gives a shape with some
// volume.
constexpr float kSmallest = 1e-4f;

}  // namespace

// ---------------------------------------------------------------- Collider

void Collider::setTrigger(bool trigger) {
  // An unchanged value must not cost a rebuild or drop the spare shape.
  if (trigger_ == trigger) return;
  trigger_ = trigger;
  shapeChanged();
}

void Collider::setMeetsByBounds(bool byBounds) {
  if (meetsByBounds_ == byBounds) return;
  meetsByBounds_ = byBounds;
  shapeChanged();
}

void Collider::setMetOnlyByBounds(bool onlyByBounds) {
  if (metOnlyByBounds_ == onlyByBounds) return;
  metOnlyByBounds_ = onlyByBounds;
  shapeChanged();
}

void Collider::setCenter(const Vec3& center) {
  if (!finite(center)) {
    debug::error("Collider center is not finite on " + where(*this) + "; kept");
    return;
  }
  center_ = center;
  shapeChanged();
}

// The spare must go even when the collider is outside a world: on its return, rebuildCollider
// compares only the scale before reusing the spare shape, and would bring back the old settings.
void Collider::shapeChanged() {
  spare_.shape.reset();
  spare_.object.reset();
  if (link_.world) link_.world->shapeChanged(*this);
}

Collider::Spare::Spare() = default;
// Copies nothing on purpose: the shape and the collision object have a single owner, and the copy
// builds its own.
Collider::Spare::Spare(const Spare&) {}
Collider::Spare::~Spare() = default;

RigidBody* Collider::attachedRigidBody() const {
  // The search starts at the collider's own object, so a body there wins over one on a parent. A
  // disabled body is passed over and the walk goes on upward.
  for (SceneObject* o = &object(); o; o = o->parent()) {
    for (auto& c : o->components()) {
      if (auto* body = as<RigidBody>(c.get()); body && body->enabled()) return body;
    }
  }
  return nullptr;
}

void Collider::onEnable() {
  if (PhysicsWorld* world = worldFor(*this)) world->add(*this);
}

void Collider::onDisable() {
  if (link_.world) link_.world->remove(*this);
}

Collider::~Collider() {
  // Does nothing after onDisable, since remove clears the link. Otherwise the world's proxy would
  // keep a pointer to a destroyed collider.
  if (link_.world) link_.world->remove(*this);
}

void BoxCollider::setSize(const Vec3& size) {
  if (!finite(size)) {
    debug::error("BoxCollider size is not finite on " + where(*this) + "; kept");
    return;
  }
  if (size.x < 0.0f || size.y < 0.0f || size.z < 0.0f) {
    debug::warning("BoxCollider size has negative extents on " + where(*this) + "; using their absolute values");
  }
  size_ = glm::abs(size);
  shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const Vec3& scale) const {
  // Halved because Bullet takes half extents: a size of 2 at scale 3 gives 3.
  const Vec3 half = glm::max(size_ * scale * 0.5f, Vec3(kSmallest));
  auto shape = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
  fitMargin(*shape, std::min(half.x, std::min(half.y, half.z)));
  return shape;
}

void SphereCollider::setRadius(float radius) {
  if (!positive(radius)) {
    debug::error("SphereCollider radius " + std::to_string(radius) + " is not positive on " + where(*this) + "; kept");
    return;
  }
  radius_ = radius;
  shapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const Vec3& scale) const {
  // A sphere cannot stretch, so the largest scale counts: radius 0.5 at scale (1, 2, 3) becomes
  // 1.5.
  const float s = std::max(scale.x, std::max(scale.y, scale.z));
  return std::make_unique<btSphereShape>(std::max(radius_ * s, kSmallest));
}

void CapsuleCollider::setRadius(float radius) {
  if (!positive(radius)) {
    debug::error("CapsuleCollider radius " + std::to_string(radius) + " is not positive on " + where(*this) + "; kept");
    return;
  }
  radius_ = radius;
  shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
  // Unlike the radius, a height of zero is accepted; makeShape then yields a sphere.
  if (!std::isfinite(height) || height < 0.0f) {
    debug::error("CapsuleCollider height " + std::to_string(height) + " is not valid on " + where(*this) + "; kept");
    return;
  }
  height_ = height;
  shapeChanged();
}

void CapsuleCollider::setDirection(Axis axis) {
  const int a = static_cast<int>(axis);
  if (a < 0 || a > 2) {
    debug::error("CapsuleCollider direction " + std::to_string(a) + " is not an axis on " + where(*this) + "; kept");
    return;
  }
  direction_ = axis;
  shapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const Vec3& scale) const {
  const int a = static_cast<int>(direction_);
  // The two axes across the capsule: for Y (1) these are 2 and 0, that is Z and X. The larger
  // scale of the two widens the radius.
  const float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
  const float radius = std::max(radius_ * across, kSmallest);
  // Bullet's capsule height leaves out the caps: height 2 with radius 0.5 leaves 1. A negative
  // rest is held at 0.
  const float straight = std::max(height_ * scale[a] - 2.0f * radius, 0.0f);
  switch (direction_) {
    case Axis::X:
      return std::make_unique<btCapsuleShapeX>(radius, straight);
    case Axis::Z:
      return std::make_unique<btCapsuleShapeZ>(radius, straight);
    case Axis::Y:
      break;
  }
  return std::make_unique<btCapsuleShape>(radius, straight);
}

// ---------------------------------------------------------------- RigidBody

void RigidBody::setMass(float mass) {
  if (!positive(mass)) {
    debug::error("RigidBody mass " + std::to_string(mass) + " is not positive on " + where(*this) + "; kept");
    return;
  }
  mass_ = mass;
  // There is no check for an equal value here: setting the same mass again still reapplies the
  // mode, which activates a sleeping dynamic body.
  if (link_.world) link_.world->modeChanged(*this);
}

void RigidBody::setUseGravity(bool on) {
  if (useGravity_ == on) return;
  useGravity_ = on;
  if (link_.world) link_.world->modeChanged(*this);
}

void RigidBody::setKinematic(bool on) {
  if (kinematic_ == on) return;
  kinematic_ = on;
  if (link_.world) link_.world->modeChanged(*this);
}

// In a world Bullet's value counts, as velocity_ is not updated by the steps; remove copies
// Bullet's velocities back into the fields.
Vec3 RigidBody::velocity() const { return link_.world ? link_.world->velocity(*this) : velocity_; }

Vec3 RigidBody::angularVelocity() const { return link_.world ? link_.world->angularVelocity(*this) : angularVelocity_; }

void RigidBody::setVelocity(const Vec3& velocity) {
  if (!finite(velocity)) {
    debug::error("RigidBody velocity is not finite on " + where(*this) + "; kept");
    return;
  }
  velocity_ = velocity;
  // The world sets both velocities together, so the current angular one is passed along to keep
  // it.
  if (link_.world) link_.world->setVelocity(*this, velocity, angularVelocity());
}

void RigidBody::setAngularVelocity(const Vec3& velocity) {
  if (!finite(velocity)) {
    debug::error("RigidBody angular velocity is not finite on " + where(*this) + "; kept");
    return;
  }
  angularVelocity_ = velocity;
  // The parameter hides the method of the same name, hence the explicit this.
  if (link_.world) link_.world->setVelocity(*this, this->velocity(), velocity);
}

void RigidBody::addImpulse(const Vec3& impulse) {
  if (kinematic_) return;
  if (!finite(impulse)) {
    debug::error("RigidBody impulse is not finite on " + where(*this) + "; ignored");
    return;
  }
  if (link_.world) {
    link_.world->addImpulse(*this, impulse);
  } else {
    // An impulse of 6 on a mass of 2 adds 3. setMass lets only positive masses through, so the
    // divisor is not zero.
    velocity_ += impulse / mass_;
  }
}

void RigidBody::addForce(const Vec3& force) {
  // Outside a world a force is dropped, not stored: it acts over a step, and there is none to
  // apply it.
  if (kinematic_ || !link_.world) return;
  if (!finite(force)) {
    debug::error("RigidBody force is not finite on " + where(*this) + "; ignored");
    return;
  }
  link_.world->addForce(*this, force);
}

void RigidBody::sleep() {
  if (kinematic_) return;
  if (link_.world) {
    link_.world->sleep(*this);
  } else {
    // Read when the body is first built in a world, where putToSleep clears it. Copies of the
    // component take the flag with them.
    sleepOnEntry_ = true;
    velocity_ = angularVelocity_ = Vec3(0.0f);
  }
}

bool RigidBody::isSleeping() const { return link_.world ? link_.world->isSleeping(*this) : sleepOnEntry_; }

void RigidBody::movePosition(const Vec3& position) { object().setPosition(position); }

void RigidBody::moveRotation(const Quat& rotation) { object().setRotation(rotation); }

void RigidBody::onEnable() {
  if (PhysicsWorld* world = worldFor(*this)) world->add(*this);
}

void RigidBody::onDisable() {
  if (link_.world) link_.world->remove(*this);
}

RigidBody::~RigidBody() {
  // The world's proxy points at this component, so it has to go before the component does.
  if (link_.world) link_.world->remove(*this);
}

// ---------------------------------------------------------------- ConstantForce

void ConstantForce::onEnable() {
  // The world looks up the rigid body on this object at every step, so the force may be enabled
  // before its body is.
  if (PhysicsWorld* world = worldFor(*this)) world->add(*this);
}

void ConstantForce::onDisable() {
  if (link_.world) link_.world->remove(*this);
}

ConstantForce::~ConstantForce() {
  if (link_.world) link_.world->remove(*this);
}

}  // namespace engine
