// The Bullet side of the physics components.
//
// Layout in Bullet: a rigid body is one btRigidBody whose shape gathers its
// solid colliders (the shape of its one centred collider, a compound, or an
// empty shape that meets nothing); every
// other collider is a plain btCollisionObject of its own: static solids,
// static triggers, and triggers that follow a body (CF_NO_CONTACT_RESPONSE).
// Contacts are read from the dispatcher's manifolds after each step; one
// comparison with the previous step's pairs serves triggers and solids alike.
// A trigger that meets by bounds is kept out of Bullet: after each step its
// box is tested against the bodies' boxes and the still colliders found near
// it in the broadphase; its touches with still colliders (the floor and walls
// a large volume covers all along) are compared with the step before on
// their own, and their calls join the others' in pair order.
#include <LinearMath/btAabbUtil2.h>
#include <btBulletDynamicsCommon.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace engine {

namespace detail {

// What a btCollisionObject's user pointer points at.
enum : int { kColliderTag = 1, kBodyTag = 2 };

// Objects with a rigid body meet everything; objects without one meet only
// those with one. Bullet's default groups would put a kinematic body and a
// sensor both in the static group, where they never pair. A trigger met only
// by bounds pairs with nothing in Bullet: its group is in no mask and its
// mask is empty, but the broadphase's look-ups still find it.
constexpr int kStaticGroup = 1;
constexpr int kBodyGroup = 2;
constexpr int kAllGroups = kStaticGroup | kBodyGroup;
constexpr int kBoundsOnlyGroup = 4;

struct BodyProxy;

// The shape of a body without solid colliders. Its bounds stay at the world's
// origin wherever the body goes: it meets nothing (its mask is empty), and a
// box that never moves costs Bullet's tree nothing.
struct NoShape : btEmptyShape {
  void getAabb(const btTransform&, btVector3& min, btVector3& max) const override { min = max = btVector3(0, 0, 0); }
};

struct ColliderProxy;

// A box searched for what overlaps it, larger than the box it was searched
// for by half that box's size on every side (a volume that sweeps the world
// leaves it now and then, not every few steps: a search of the broadphase
// costs as much as testing a few hundred boxes), and the world's count of
// changes (see sleepersVersion) at the search; none matches at first.
struct SearchedBox {
  btVector3 min{0, 0, 0}, max{0, 0, 0};
  std::uint64_t version = ~std::uint64_t{0};

  void searchFor(const btVector3& boxMin, const btVector3& boxMax, std::uint64_t now) {
    const btVector3 margin = (boxMax - boxMin) * 0.5f + btVector3(0.1f, 0.1f, 0.1f);
    min = boxMin - margin;
    max = boxMax + margin;
    version = now;
  }

  // Whether what it found still holds for [boxMin, boxMax].
  bool covers(const btVector3& boxMin, const btVector3& boxMax, std::uint64_t now) const {
    return version == now && min.x() <= boxMin.x() && min.y() <= boxMin.y() && min.z() <= boxMin.z() &&
           boxMax.x() <= max.x() && boxMax.y() <= max.y() && boxMax.z() <= max.z();
  }
};

// What a trigger that meets by bounds keeps between steps: the still
// colliders (those without a body) whose boxes overlap the box it searched,
// in serial order, kept as a new search would find them while still
// colliders come, go and move (see stillComes()); and the sleeping bodies
// with solid colliders whose boxes overlap the box searched for them.
struct BoundsCache {
  struct Still {
    ColliderProxy* collider;
    btVector3 min, max;
  };
  std::vector<Still> still;
  SearchedBox stillSearch;
  // The one version of stillSearch once searched: its list stays true.
  static constexpr std::uint64_t kStillKept = 0;
  // Those of `still` that the box met when they were last tested one by one,
  // and how far its edges may go, each way along each axis, before one of
  // them crosses an edge of theirs: the nearest of their lower edges above
  // its upper one and at or below it, and of their upper edges at or above
  // its lower one and below it. Void once `still` changes.
  std::vector<ColliderProxy*> stillMet;
  btVector3 upperBelow, upperFrom, lowerTo, lowerAbove;
  bool stillMetKnown = false;
  std::vector<BodyProxy*> sleepers;
  SearchedBox sleepersSearch;
  // The trigger's own box at this step.
  btVector3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
};

struct ColliderProxy {
  Collider* collider = nullptr;
  std::uint64_t serial = 0;
  std::size_t index = 0;
  std::unique_ptr<btCollisionShape> shape;
  // The radius about the shape's origin of a sphere that holds its bounding
  // box however it turns (see reachOf()).
  btScalar reach = 0;
  // Set for every collider that is not a solid part of a body.
  std::unique_ptr<btCollisionObject> standalone;
  BodyProxy* body = nullptr;
  // The listener of its object while it is in the world (a
  // PhysicsWorld::Impl::Watch).
  TransformListener* watch = nullptr;
  bool trigger = false;
  // A trigger that meets by bounds: not in Bullet, looked up after each step.
  bool byBounds = false;
  // A trigger met only by those that meet by bounds: in Bullet, paired with nothing.
  bool onlyByBounds = false;
  std::unique_ptr<BoundsCache> bounds;
  // As a trigger that meets by bounds, the still colliders it touched at
  // the last step and those it touches at this one, in serial order. Kept
  // apart from the world's other touches (the many a large volume has with
  // the floor and walls around it change little from step to step), and
  // kept while its settings change, like those.
  std::vector<ColliderProxy*> stillTouching, stillTouchingNow;
  // On the world's list of colliders with such touches.
  bool touchesStill = false;
  // Whether those of this step differ from the last step's.
  bool stillChanged = false;
  bool dirty = false;
  // Its place on the world's list of dirty colliders while `dirty`.
  std::size_t dirtyIndex = 0;
  // A centred sphere: turning in place changes nothing that Bullet sees.
  bool turnsFreely = false;
  // Centred on the object of its body: its pose is the body's.
  bool atBodyOrigin = false;
  Vec3 scale{0.0f};
  // The object's transformVersion and originVersion when the collider was
  // last placed, and its hierarchyVersion when its body was last looked for.
  unsigned placedVersion = 0;
  unsigned placedOrigin = 0;
  unsigned resolvedHierarchy = 0;
  // A solid of a compound body: the local poses of the objects from its own
  // up to the body's (that one left out), and the lossy scale of the body's
  // object, when its place in the compound was last worked out.
  struct LocalPose {
    Vec3 position, scale;
    Quat rotation;
    bool operator==(const LocalPose& o) const {
      return position == o.position && scale == o.scale && rotation == o.rotation;
    }
  };
  std::vector<LocalPose> chain;
  Vec3 chainScale{0.0f};
};

struct BodyProxy {
  // The shapes the body may hold, made before it and gone after it.
  NoShape empty;
  std::unique_ptr<btCompoundShape> compound;
  // What the walks of every step read for each body in Bullet, together: the
  // component's object, the body, its object's transform version when it was
  // last placed, its kinematic setting as last applied, its state in the
  // world and its solids.
  SceneObject* object = nullptr;
  std::unique_ptr<btRigidBody> body;
  unsigned version = 0;
  bool kinematic = false;
  bool inWorld = false;
  // In the world but out of Bullet while it rests unseen (see park()).
  bool parked = false;
  bool dirty = true;
  // On the world's list of bodies to look at before the next step.
  bool due = false;
  // Whether Bullet had it awake at the last write-back.
  bool awake = false;
  // In the order of the compound's children.
  std::vector<ColliderProxy*> solids;
  RigidBody* component = nullptr;
  std::size_t index = 0;
  // Its place on the world's list of bodies in Bullet, while it is there.
  std::size_t bulletIndex = 0;
  // The radius about the body's origin of a sphere that holds the bounding
  // boxes of its solids' shapes however it turns (see noteReach()).
  btScalar reach = 0;
  std::vector<ColliderProxy*> triggers;
  // A dynamic body's velocity and pose before the step.
  btVector3 velocityBefore{0, 0, 0};
  btTransform poseBefore = btTransform::getIdentity();
};

}  // namespace detail

using detail::BodyProxy;
using detail::BoundsCache;
using detail::ColliderProxy;
using detail::SearchedBox;

namespace {

btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 toVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

btTransform bodyPose(const SceneObject& o) { return btTransform(toBt(o.rotation()), toBt(o.position())); }

btTransform colliderPose(const Collider& c) {
  const SceneObject& o = c.object();
  // A centred shape sits at the object's origin: its position is the world
  // matrix's last column, without the matrix of the object itself.
  const Vec3 centre = c.center() == Vec3(0.0f) ? o.position() : transformPoint(o.worldMatrix(), c.center());
  return btTransform(toBt(o.rotation()), toBt(centre));
}

// The pose `1 / stepsLeft` of the way from `from` to `to`: a move spread evenly
// over the steps left in the frame.
btTransform towards(const btTransform& from, const btTransform& to, int stepsLeft) {
  if (stepsLeft <= 1) return to;
  const btScalar t = btScalar(1) / static_cast<btScalar>(stepsLeft);
  return btTransform(from.getRotation().slerp(to.getRotation(), t), from.getOrigin().lerp(to.getOrigin(), t));
}

// Whether two boxes overlap, as TestAabbAgainstAabb2 tells (a box with a
// coordinate that is not a number overlaps everything), in one comparison of
// four lanes where the machine has them: the trigger that meets by bounds
// makes this test on every still collider near it at every step.
bool boxesOverlap(const btVector3& min1, const btVector3& max1, const btVector3& min2, const btVector3& max2) {
#if defined(__SSE__)
  const __m128 apart = _mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(min1.m_floats), _mm_loadu_ps(max2.m_floats)),
                                 _mm_cmplt_ps(_mm_loadu_ps(max1.m_floats), _mm_loadu_ps(min2.m_floats)));
  return (_mm_movemask_ps(apart) & 7) == 0;
#else
  return TestAabbAgainstAabb2(min1, max1, min2, max2);
#endif
}

// Whether the box [min, max] overlaps the cube of half-side `reach` about
// `centre`.
bool cubeOverlaps(const btVector3& min, const btVector3& max, const btVector3& centre, btScalar reach) {
  const btVector3 extent(reach, reach, reach);
  return boxesOverlap(min, max, centre - extent, centre + extent);
}

bool samePose(const btTransform& a, const btTransform& b) {
  const btScalar eps = 1e-6f;
  return (a.getOrigin() - b.getOrigin()).length2() < eps * eps && (a.getBasis()[0] - b.getBasis()[0]).length2() < eps &&
         (a.getBasis()[1] - b.getBasis()[1]).length2() < eps && (a.getBasis()[2] - b.getBasis()[2]).length2() < eps;
}

BodyProxy* ownerBody(const btCollisionObject* o) {
  if (o->getUserIndex() == detail::kBodyTag) return static_cast<BodyProxy*>(o->getUserPointer());
  if (o->getUserIndex() == detail::kColliderTag) return static_cast<ColliderProxy*>(o->getUserPointer())->body;
  return nullptr;
}

ColliderProxy* colliderOf(const btCollisionObject* o, int childIndex) {
  if (o->getUserIndex() == detail::kColliderTag) return static_cast<ColliderProxy*>(o->getUserPointer());
  if (o->getUserIndex() != detail::kBodyTag) return nullptr;
  auto* body = static_cast<BodyProxy*>(o->getUserPointer());
  if (body->solids.empty()) return nullptr;
  if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < body->solids.size()) return body->solids[childIndex];
  return body->solids.front();
}

// Two bodies whose colliders do not meet, lower address first.
using BodyPair = std::pair<const BodyProxy*, const BodyProxy*>;
BodyPair bodyPair(const BodyProxy* a, const BodyProxy* b) { return a < b ? BodyPair(a, b) : BodyPair(b, a); }

struct PairFilter : btOverlapFilterCallback {
  std::set<BodyPair> ignored;

  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask)) {
      return false;
    }
    const BodyProxy* bodyA = ownerBody(static_cast<const btCollisionObject*>(a->m_clientObject));
    const BodyProxy* bodyB = ownerBody(static_cast<const btCollisionObject*>(b->m_clientObject));
    if (!bodyA) return true;
    if (bodyA == bodyB) return false;
    return !bodyB || ignored.count(bodyPair(bodyA, bodyB)) == 0;
  }
};

// Bullet damps every dynamic body and works out where it would go at the
// start of each step, asleep or not. A sleeping body has no velocity (Bullet
// stops it as it falls asleep, and so does RigidBody::sleep), and what it
// would work out is taken again before anything reads it once the body wakes:
// this world leaves the sleepers out, such as the ragdoll parts of everyone
// in the corridor.
//
// Bullet also looks through every collision object each step (a level's
// hundreds of still colliders among them) for the kinematic bodies whose
// moves give their velocities, since a body added static may be made
// kinematic later. Here no body is ever static (a kinematic one has its flag
// before it goes in, a dynamic one a mass): every rigid body is on the list
// of the non-static ones, which is all this world looks through.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
      body->applyDamping(timeStep);
      body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
  }

  void saveKinematicState(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
        body->saveKinematicState(timeStep);
    }
  }
};

}  // namespace

struct PhysicsWorld::Impl final {
  PhysicsWorld* owner = nullptr;
  BulletStepObserver* observer = nullptr;
  PairFilter filter;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  btVector3 gravity{0.0f, -9.81f, 0.0f};

  std::vector<std::unique_ptr<ColliderProxy>> colliders;
  // An object that carries colliders in the world, with its colliders in the
  // order of its components: it tells of its moves, and each of its
  // colliders points at it, so that neither a move nor a collider that goes
  // looks it up.
  struct Watch final : TransformListener {
    Impl& world;
    SceneObject* object = nullptr;
    std::vector<ColliderProxy*> colliders;
    // Its place in `watches`.
    std::size_t index = 0;
    explicit Watch(Impl& w) : world(w) {}
    void transformChanged(SceneObject&) override { world.moved.push_back(this); }
    void watchedObjectDestroyed(SceneObject&) override { world.dropWatch(*this); }
  };
  // The first `liveWatches` watch objects; the others wait to be used again
  // (the track's pieces leave the world and come back all level long).
  std::vector<std::unique_ptr<Watch>> watches;
  std::size_t liveWatches = 0;
  // The watched objects that moved since the last step.
  std::vector<Watch*> moved;
  std::vector<Watch*> movedBefore;
  std::vector<ColliderProxy*> dirtyColliders;
  // Scratch lists of one step (they keep their memory from step to step):
  // the dirty colliders taken, the ranges of addGatheredStill() and the
  // behaviours a contact call goes to.
  std::vector<ColliderProxy*> dirtyNow;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::vector<Behaviour*> behaviours;
  std::vector<ColliderProxy*> boundsTriggers;
  // The triggers of bodies that are in Bullet (those that follow a body).
  std::vector<ColliderProxy*> followingTriggers;
  // The proxies a still collider that comes may meet, see addStill().
  std::vector<btDbvtProxy*> stillPartners;
  // See addGatheredStill().
  std::vector<ColliderProxy*> stillToAdd;
  bool gatheringStill = false;
  std::vector<std::unique_ptr<BodyProxy>> bodies;
  // The bodies in Bullet (in the world and not parked), in no order: the
  // walks of every step go through these, not the parked ones.
  std::vector<BodyProxy*> inBullet;
  // The bodies whose state may have to change before the next step (see
  // prepareBodies()), and the list they are taken from then.
  std::vector<BodyProxy*> dueBodies;
  std::vector<BodyProxy*> dueNow;
  // Scratch list of writeBack().
  std::vector<BodyProxy*> movedBodies;
  // The bodies in Bullet that are awake after the step, found by writeBack().
  std::vector<BodyProxy*> awakeBodies;
  // Counts the changes of the sleeping bodies in Bullet (one that comes,
  // goes, falls asleep or wakes) and of their boxes, for the triggers that
  // meet by bounds.
  std::uint64_t sleepersVersion = 0;
  std::vector<ConstantForce*> forces;
  std::uint64_t nextSerial = 1;
  bool stepping = false;
  // The fixed steps of the frame still to run, this one included.
  int stepsLeft = 1;

  // A pair of colliders that touch, lower serial first.
  struct Touch {
    std::uint64_t serialA, serialB;
    ColliderProxy* a;
    ColliderProxy* b;
    bool trigger;
    Vec3 point;
    Vec3 normal;        // toward a
    std::size_t order;  // of the touch among those found in the step
    bool operator<(const Touch& o) const {
      if (serialA != o.serialA) return serialA < o.serialA;
      if (serialB != o.serialB) return serialB < o.serialB;
      return trigger < o.trigger;
    }
    bool sameKey(const Touch& o) const { return serialA == o.serialA && serialB == o.serialB && trigger == o.trigger; }
  };
  enum class Kind { TriggerEnter, TriggerExit, CollisionEnter };
  struct Event {
    Kind kind;
    ColliderProxy* a;  // both null once either side has left the world
    ColliderProxy* b;
    Vec3 point, normal, velocityA, velocityB;
  };
  std::vector<Touch> touching;
  std::vector<Touch> scratch;
  // The colliders whose touches with still colliders are kept apart (see
  // ColliderProxy::stillTouching).
  std::vector<ColliderProxy*> stillTouchers;
  std::vector<Event> pending;

  Impl() {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(gravity);
    // Objects without a body sleep; the world moves their bounds when game
    // code moves them, so only awake objects are refreshed each step.
    world.setForceUpdateAllAabbs(false);
  }

  // ------------------------------------------------------------ structure

  // Watches the collider's object, which lists it.
  void watch(Collider& collider) {
    SceneObject& o = collider.object();
    Watch* w = nullptr;
    for (auto& component : o.components()) {
      auto* c = as<Collider>(component.get());
      if (c && c->link_.world == owner && c->link_.proxy->watch) {
        w = static_cast<Watch*>(c->link_.proxy->watch);
        break;
      }
    }
    if (!w) {
      if (liveWatches == watches.size()) watches.push_back(std::make_unique<Watch>(*this));
      w = watches[liveWatches].get();
      w->index = liveWatches++;
      w->object = &o;
    }
    if (o.transformListener() != w) o.setTransformListener(w);
    w->colliders.clear();
    for (auto& component : o.components()) {
      auto* c = as<Collider>(component.get());
      if (c && c->link_.world == owner) {
        w->colliders.push_back(c->link_.proxy);
        c->link_.proxy->watch = w;
      }
    }
  }

  // The collider's object stops listing it, and is no longer watched once it
  // lists none: one that leaves the world for good (a pedestrian that walks
  // on outside it) is told of no more.
  void unwatch(ColliderProxy& c) {
    auto* w = static_cast<Watch*>(c.watch);
    if (!w) return;
    c.watch = nullptr;
    std::vector<ColliderProxy*>& list = w->colliders;
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    if (!list.empty()) return;
    SceneObject& o = *w->object;
    dropWatch(*w);
    o.setTransformListener(nullptr);
  }

  // Its object is destroyed or watched no more.
  void dropWatch(Watch& w) {
    for (ColliderProxy* c : w.colliders) c->watch = nullptr;
    w.colliders.clear();
    forgetMove(w);
    const std::size_t index = w.index;
    const std::size_t last = --liveWatches;
    if (index != last) {
      std::swap(watches[index], watches[last]);
      watches[index]->index = index;
      watches[last]->index = last;
    }
    w.object = nullptr;
  }

  void forgetMove(Watch& w) {
    if (!w.object->transformNoticed()) return;
    auto it = std::find(moved.begin(), moved.end(), &w);
    if (it != moved.end()) moved.erase(it);
  }

  void markDirty(ColliderProxy& c) {
    if (c.dirty) return;
    c.dirty = true;
    c.dirtyIndex = dirtyColliders.size();
    dirtyColliders.push_back(&c);
  }

  // The body is looked at before the next step: a body that none of these
  // calls marks keeps its state (see prepareBodies()).
  void markDue(BodyProxy& b) {
    if (b.due) return;
    b.due = true;
    dueBodies.push_back(&b);
  }

  void markRebuild(BodyProxy& b) {
    b.dirty = true;
    markDue(b);
  }

  void enterBulletList(BodyProxy& b) {
    ++sleepersVersion;
    b.bulletIndex = inBullet.size();
    inBullet.push_back(&b);
  }

  void leaveBulletList(BodyProxy& b) {
    ++sleepersVersion;
    BodyProxy* last = inBullet.back();
    inBullet[b.bulletIndex] = last;
    last->bulletIndex = b.bulletIndex;
    inBullet.pop_back();
  }

  BodyProxy* resolveBody(const Collider& c) {
    for (const SceneObject* o = &c.object(); o; o = o->parent()) {
      for (auto& component : o->components()) {
        auto* rb = as<RigidBody>(component.get());
        if (rb && rb->link_.proxy) return rb->link_.proxy;
      }
    }
    return nullptr;
  }

  // Takes the collider out of Bullet; it stays registered. Its shape and
  // collision object go to `keep` when given.
  void detach(ColliderProxy& c, Collider::Spare* keep = nullptr) {
    if (c.standalone) {
      if (c.body) {
        followingTriggers.erase(std::find(followingTriggers.begin(), followingTriggers.end(), &c));
      } else {
        stillGoes(c);
      }
      world.removeCollisionObject(c.standalone.get());
      if (keep) {
        keep->object = std::move(c.standalone);
      } else {
        c.standalone.reset();
      }
    }
    if (c.byBounds) {
      boundsTriggers.erase(std::find(boundsTriggers.begin(), boundsTriggers.end(), &c));
      c.byBounds = false;
      c.bounds.reset();
    }
    if (BodyProxy* b = c.body) {
      auto solid = std::find(b->solids.begin(), b->solids.end(), &c);
      if (solid != b->solids.end()) {
        if (b->body->getCollisionShape() == c.shape.get()) {
          // The body used this shape as its own: it leaves Bullet until rebuilt.
          leaveBullet(*b);
          b->body->setCollisionShape(&b->empty);
        }
        if (b->compound) b->compound->removeChildShape(c.shape.get());
        *solid = b->solids.back();
        b->solids.pop_back();
        markRebuild(*b);
      }
      auto trigger = std::find(b->triggers.begin(), b->triggers.end(), &c);
      if (trigger != b->triggers.end()) b->triggers.erase(trigger);
      c.body = nullptr;
    }
    if (keep) {
      keep->shape = std::move(c.shape);
      keep->scale = c.scale;
    }
  }

  // Whether the collider now belongs to another body. Only a new parent at or
  // above its object can change that: bodies that come or go mark the
  // colliders they take or leave dirty themselves.
  bool bodyChanged(ColliderProxy& c, const SceneObject& o) {
    if (o.hierarchyVersion() == c.resolvedHierarchy) return false;
    c.resolvedHierarchy = o.hierarchyVersion();
    return resolveBody(*c.collider) != c.body;
  }

  void rebuildCollider(ColliderProxy& c) {
    detach(c);
    Collider& collider = *c.collider;
    const SceneObject& o = collider.object();
    c.scale = glm::abs(o.lossyScale());
    Collider::Spare& spare = collider.spare_;
    c.shape = spare.shape && spare.scale == c.scale ? std::move(spare.shape) : collider.makeShape(c.scale);
    std::unique_ptr<btCollisionObject> spareObject = std::move(spare.object);
    spare.shape.reset();
    c.trigger = collider.isTrigger();
    c.byBounds = c.trigger && collider.meetsByBounds();
    c.onlyByBounds = c.trigger && !c.byBounds && collider.metOnlyByBounds();
    c.turnsFreely = collider.turnsFreely() && collider.center() == Vec3(0.0f);
    c.body = resolveBody(collider);
    // Only the colliders of bodies are met by reach (see collectBoundsContacts()).
    if (c.body) c.reach = reachOf(*c.shape);
    c.atBodyOrigin = c.body && &c.body->component->object() == &o && collider.center() == Vec3(0.0f);
    c.resolvedHierarchy = o.hierarchyVersion();
    c.placedOrigin = o.originVersion();
    c.placedVersion = o.transformVersion();
    if (c.body && !c.trigger) {
      c.body->solids.push_back(&c);
      markRebuild(*c.body);
      return;
    }
    if (c.byBounds) {
      if (c.body) c.body->triggers.push_back(&c);
      c.bounds = std::make_unique<BoundsCache>();
      boundsTriggers.push_back(&c);
      return;
    }
    if (spareObject) {
      // Made anew in the memory of the one it had before.
      spareObject->~btCollisionObject();
      new (spareObject.get()) btCollisionObject();
      c.standalone = std::move(spareObject);
    } else {
      c.standalone = std::make_unique<btCollisionObject>();
    }
    btCollisionObject& object = *c.standalone;
    object.setCollisionShape(c.shape.get());
    object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    object.setUserPointer(&c);
    object.setUserIndex(detail::kColliderTag);
    object.setWorldTransform(colliderPose(collider));
    if (c.body) {
      c.body->triggers.push_back(&c);
      followingTriggers.push_back(&c);
      object.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      object.forceActivationState(ISLAND_SLEEPING);
    }
    if (!c.body && gatheringStill) {
      stillToAdd.push_back(&c);
    } else {
      addToBullet(c);
    }
  }

  // A still collider is paired with the partners found before when
  // `partnersFound` (a batch of them).
  void addToBullet(ColliderProxy& c, bool partnersFound = false) {
    btCollisionObject& object = *c.standalone;
    if (c.onlyByBounds) {
      addUnpaired(object);
    } else if (c.body) {
      world.addCollisionObject(&object, detail::kBodyGroup, detail::kAllGroups);
    } else {
      if (!partnersFound) findStillPartners();
      addStill(object);
    }
    if (!c.body) stillComes(c);
  }

  // A still collider that comes into Bullet joins the lists of the triggers
  // that meet by bounds whose searched boxes it overlaps, where a search of
  // the broadphase would find it; one that goes leaves them. Kept so, a list
  // is searched for again only when its trigger leaves the box searched.
  void stillComes(ColliderProxy& c) {
    const auto searched = [](const ColliderProxy* t) {
      return t->bounds->stillSearch.version == BoundsCache::kStillKept;
    };
    if (std::none_of(boundsTriggers.begin(), boundsTriggers.end(), searched)) return;
    const btCollisionObject& object = *c.standalone;
    BoundsCache::Still entry{&c, {}, {}};
    object.getCollisionShape()->getAabb(object.getWorldTransform(), entry.min, entry.max);
    for (ColliderProxy* trigger : boundsTriggers) {
      BoundsCache& cache = *trigger->bounds;
      const SearchedBox& searched = cache.stillSearch;
      if (searched.version != BoundsCache::kStillKept ||
          !TestAabbAgainstAabb2(searched.min, searched.max, entry.min, entry.max)) {
        continue;
      }
      auto at = std::lower_bound(
          cache.still.begin(), cache.still.end(), c.serial,
          [](const BoundsCache::Still& x, std::uint64_t serial) { return x.collider->serial < serial; });
      cache.still.insert(at, entry);
      cache.stillMetKnown = false;
    }
  }

  void stillGoes(ColliderProxy& c) {
    for (ColliderProxy* trigger : boundsTriggers) {
      std::vector<BoundsCache::Still>& still = trigger->bounds->still;
      auto it = std::find_if(still.begin(), still.end(), [&](const BoundsCache::Still& x) { return x.collider == &c; });
      if (it != still.end()) {
        still.erase(it);
        trigger->bounds->stillMetKnown = false;
      }
    }
  }

  // The still colliders gathered while a step takes in many at once (a
  // level's build brings hundreds) go into Bullet together. Added in the
  // order they came, along the corridor, they would grow its tree into a
  // chain that every later insertion walks down; the middle one first, then
  // the middles of either half and so on, keep it balanced.
  void addGatheredStill() {
    gatheringStill = false;
    if (stillToAdd.empty()) return;
    findStillPartners();
    ranges.assign(1, {0, stillToAdd.size()});
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const auto [begin, end] = ranges[i];
      if (begin == end) continue;
      const std::size_t middle = begin + (end - begin) / 2;
      addToBullet(*stillToAdd[middle], true);
      ranges.emplace_back(begin, middle);
      ranges.emplace_back(middle + 1, end);
    }
    stillToAdd.clear();
  }

  // A collider met only by bounds goes into the broadphase, where the
  // look-ups of triggers that meet by bounds find it, without a search for
  // partners: it has none.
  void addUnpaired(btCollisionObject& object) {
    broadphase.m_deferedcollide = true;
    world.addCollisionObject(&object, detail::kBoundsOnlyGroup, 0);
    broadphase.m_deferedcollide = false;
  }

  // A still collider meets only bodies, and a level brings hundreds of them
  // at once. Bullet would search both of its trees for each one's partners,
  // meeting mostly other still colliders; it is paired here with the few
  // proxies of bodies instead, under the same test (its box against theirs
  // as they stand in the tree).
  void addStill(btCollisionObject& object) {
    broadphase.m_deferedcollide = true;
    world.addCollisionObject(&object, detail::kStaticGroup, detail::kBodyGroup);
    broadphase.m_deferedcollide = false;
    auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
    btOverlappingPairCache& pairs = *broadphase.getOverlappingPairCache();
    for (btDbvtProxy* partner : stillPartners) {
      if (Intersect(proxy->leaf->volume, partner->leaf->volume)) pairs.addOverlappingPair(proxy, partner);
    }
  }

  // The proxies of the bodies with solid colliders and of the triggers that
  // follow bodies, in the order of `bodies` (the order of Bullet's pairs).
  void findStillPartners() {
    stillPartners.clear();
    auto add = [&](btCollisionObject& other) {
      if (auto* handle = static_cast<btDbvtProxy*>(other.getBroadphaseHandle())) stillPartners.push_back(handle);
    };
    for (auto& b : bodies) {
      if (b->inWorld && !b->solids.empty()) add(*b->body);
      for (ColliderProxy* t : b->triggers) {
        if (t->standalone) add(*t->standalone);
      }
    }
  }

  // Moves the collider toward its object's pose over `steps` steps; false
  // while a trigger that follows a body is on its way there.
  bool placeCollider(ColliderProxy& c, int steps) {
    const SceneObject& o = c.collider->object();
    if (c.standalone && c.body && steps > 1) {
      // It sweeps through the frame's steps toward where game code put it,
      // so that it meets what lies between.
      btCollisionObject& object = *c.standalone;
      object.setWorldTransform(towards(object.getWorldTransform(), colliderPose(*c.collider), steps));
      return false;
    }
    c.placedVersion = o.transformVersion();
    // Its box is taken where it is when the step's contacts are read.
    if (c.byBounds) return true;
    if (c.standalone) {
      btCollisionObject& object = *c.standalone;
      if (c.turnsFreely && o.originVersion() == c.placedOrigin) {
        // A centred sphere that turned in place: its centre is where it was.
        object.setWorldTransform(btTransform(toBt(o.rotation()), object.getWorldTransform().getOrigin()));
      } else {
        object.setWorldTransform(colliderPose(*c.collider));
        c.placedOrigin = o.originVersion();
      }
      if (!c.body) {
        world.updateSingleAabb(&object);
        stillGoes(c);
        stillComes(c);
      }
      return true;
    }
    BodyProxy* b = c.body;
    if (!b || b->dirty || !b->compound) return true;
    // It turns and moves with the body while the objects from its own up to
    // the body's keep their local poses and the body's object its scale: its
    // place in the compound changes only with those, or with a new centre
    // (which rebuilds it).
    const SceneObject& bodyObject = b->component->object();
    if (chainKept(c, bodyObject)) return true;
    auto it = std::find(b->solids.begin(), b->solids.end(), &c);
    const int index = static_cast<int>(it - b->solids.begin());
    if (it == b->solids.end() || index >= b->compound->getNumChildShapes()) return true;
    const btTransform local = bodyPose(bodyObject).inverse() * colliderPose(*c.collider);
    if (!samePose(local, b->compound->getChildTransform(index))) {
      b->compound->updateChildTransform(index, local, true);
      noteReach(*b);
      if (!b->body->isActive()) keepBoundsAsleep(*b);
    }
    noteChain(c, bodyObject);
    return true;
  }

  static ColliderProxy::LocalPose localPose(const SceneObject& o) {
    return {o.localPosition(), o.localScale(), o.localRotation()};
  }

  static void noteChain(ColliderProxy& c, const SceneObject& bodyObject) {
    c.chainScale = bodyObject.lossyScale();
    c.chain.clear();
    for (const SceneObject* o = &c.collider->object(); o && o != &bodyObject; o = o->parent()) {
      c.chain.push_back(localPose(*o));
    }
  }

  static bool chainKept(const ColliderProxy& c, const SceneObject& bodyObject) {
    if (bodyObject.lossyScale() != c.chainScale) return false;
    std::size_t i = 0;
    for (const SceneObject* o = &c.collider->object(); o != &bodyObject; o = o->parent(), ++i) {
      if (!o || i == c.chain.size() || !(localPose(*o) == c.chain[i])) return false;
    }
    return i == c.chain.size();
  }

  // A shape's box, however the shape turns, lies inside the sphere about its
  // origin that holds its box unturned (each half-extent of the turned box is
  // a sum of the unturned ones weighted by a row of the turn, no longer than
  // their length); a little wider for rounding.
  static btScalar reachOf(const btCollisionShape& shape) {
    btVector3 centre;
    btScalar radius = 0;
    shape.getBoundingSphere(centre, radius);
    return (centre.length() + radius) * btScalar(1.0001) + btScalar(1e-4);
  }

  static void noteReach(BodyProxy& b) {
    b.reach = 0;
    if (!b.compound) {
      if (!b.solids.empty()) b.reach = b.solids.front()->reach;
      return;
    }
    const int children = std::min(b.compound->getNumChildShapes(), static_cast<int>(b.solids.size()));
    for (int i = 0; i < children; ++i) {
      const btScalar reach =
          b.compound->getChildTransform(i).getOrigin().length() * btScalar(1.0001) + b.solids[i]->reach;
      b.reach = std::max(b.reach, reach);
    }
  }

  void applyGravity(BodyProxy& b) {
    const RigidBody& rb = *b.component;
    b.body->setGravity(rb.useGravity_ && !rb.kinematic_ ? gravity : btVector3(0, 0, 0));
  }

  // Mass, kinematic state and gravity, in place: switching them keeps the
  // body's contacts.
  void applyMode(BodyProxy& b) {
    const RigidBody& rb = *b.component;
    btRigidBody& body = *b.body;
    b.kinematic = rb.kinematic_;
    if (rb.kinematic_) {
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
      body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      btVector3 inertia(0, 0, 0);
      btCollisionShape* shape = body.getCollisionShape();
      if (shape && shape != &b.empty && !(b.compound && b.compound->getNumChildShapes() == 0)) {
        shape->calculateLocalInertia(rb.mass_, inertia);
      } else {
        inertia = btVector3(1, 1, 1) * (0.1f * rb.mass_);
      }
      body.setCollisionFlags(body.getCollisionFlags() &
                             ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
      body.setMassProps(rb.mass_, inertia);
      body.forceActivationState(ACTIVE_TAG);
      body.setDeactivationTime(0);
    }
    body.updateInertiaTensor();
    applyGravity(b);
  }

  // Takes the body out of Bullet, parked or not, and so out of the world.
  void leaveBullet(BodyProxy& b) {
    if (b.inWorld && !b.parked) {
      world.removeRigidBody(b.body.get());
      leaveBulletList(b);
    }
    b.inWorld = false;
    b.parked = false;
  }

  // A body that rests unseen stays in the world but leaves Bullet, whose
  // every step goes through all its bodies and objects (islands, activation,
  // kinematic states) even when they sleep and meet nothing, such as the
  // ragdoll parts of every pedestrian. It comes back, meeting nothing as
  // before, once something sets it moving.
  void park(BodyProxy& b) {
    world.removeRigidBody(b.body.get());
    leaveBulletList(b);
    b.parked = true;
  }

  void unpark(BodyProxy& b) {
    addShapeless(b);
    enterBulletList(b);
    b.parked = false;
  }

  // A body without solid colliders meets nothing (its mask is empty): it
  // goes into the broadphase without a search for partners it cannot have.
  // Their boxes all lie at the origin, where that search would meet every
  // other one: a level's hundred ragdoll parts.
  void addShapeless(BodyProxy& b) {
    broadphase.m_deferedcollide = true;
    world.addRigidBody(b.body.get(), detail::kBodyGroup, 0);
    // Bullet widens a box by its contact margin when it first refreshes it,
    // and then searches the tree for what the wider box meets: widened here,
    // without the search, it never needs it.
    world.updateSingleAabb(b.body.get());
    broadphase.m_deferedcollide = false;
  }

  void rebuildBody(BodyProxy& b) {
    leaveBullet(b);
    const SceneObject& o = b.component->object();
    const btTransform pose = bodyPose(o);
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = &b.empty;
    if (b.solids.size() == 1 && &b.solids[0]->collider->object() == &o &&
        b.solids[0]->collider->center() == Vec3(0.0f)) {
      // One collider on the body's own object, centred: its shape serves as is.
      shape = b.solids[0]->shape.get();
    } else if (!b.solids.empty()) {
      compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
      const btTransform toLocal = pose.inverse();
      for (ColliderProxy* s : b.solids) {
        compound->addChildShape(toLocal * colliderPose(*s->collider), s->shape.get());
        noteChain(*s, o);
      }
      shape = compound.get();
    }
    b.body->setCollisionShape(shape);
    b.compound = std::move(compound);
    noteReach(b);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    applyMode(b);
    if (b.solids.empty()) {
      addShapeless(b);
    } else {
      world.addRigidBody(b.body.get(), detail::kBodyGroup, detail::kAllGroups);
    }
    applyGravity(b);
    enterBulletList(b);
    b.inWorld = true;
    b.dirty = false;
    b.version = o.transformVersion();
    if (b.component->sleepOnEntry_) putToSleep(b);
  }

  void putToSleep(BodyProxy& b) {
    b.component->sleepOnEntry_ = false;
    if (b.component->kinematic_) return;
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    rest(b);
  }

  // The one way a dynamic body is put to sleep, asked for (RigidBody::sleep)
  // or kept asleep when game code moves it (restsUnseen): Bullet leaves it
  // out of the simulation until an impulse, a force, a velocity or a moving
  // body activates it again.
  static void rest(BodyProxy& b) { b.body->setActivationState(ISLAND_SLEEPING); }

  void placeBody(BodyProxy& b) {
    const SceneObject& o = *b.object;
    if (b.kinematic && stepsLeft > 1) {
      // Spread over the frame's steps, like a trigger that follows a body:
      // what it passes it meets, and it pushes with the speed of its move.
      b.body->setWorldTransform(towards(b.body->getWorldTransform(), bodyPose(o), stepsLeft));
      return;
    }
    const btTransform pose = bodyPose(o);
    b.version = o.transformVersion();
    b.body->setWorldTransform(pose);
    if (!b.kinematic) {
      // A teleport: no velocity from the jump.
      b.body->setInterpolationWorldTransform(pose);
      b.body->activate(true);
    }
  }

  // A dynamic body without a solid collider that nothing sets moving: Bullet
  // has nothing to simulate for it until something does.
  static bool restsUnseen(const BodyProxy& b) {
    const btRigidBody& body = *b.body;
    return b.solids.empty() && !b.component->kinematic_ && body.getLinearVelocity().isZero() &&
           body.getAngularVelocity().isZero() && body.getGravity().isZero() && body.getTotalForce().isZero();
  }

  // ------------------------------------------------------------ one step

  void prepare() {
    dirtyNow.swap(dirtyColliders);
    gatheringStill = true;
    for (ColliderProxy* c : dirtyNow) {
      if (!c) continue;  // removed while dirty
      c->dirty = false;
      rebuildCollider(*c);
    }
    dirtyNow.clear();
    addGatheredStill();
    movedBefore.swap(moved);
    for (Watch* w : movedBefore) {
      SceneObject* o = w->object;
      bool arrived = true;
      for (ColliderProxy* proxy : w->colliders) {
        ColliderProxy& c = *proxy;
        if (o->transformVersion() == c.placedVersion) continue;
        // A move may also be a new parent or a new scale.
        if (bodyChanged(c, *o) || glm::abs(o->lossyScale()) != c.scale) {
          rebuildCollider(c);
        } else if (!placeCollider(c, stepsLeft)) {
          arrived = false;
        }
      }
      // An object whose trigger is still on its way stays on the list, told
      // of (so that a move of game code adds it no second time).
      if (arrived) {
        o->transformNoted();
      } else {
        moved.push_back(w);
      }
    }
    movedBefore.clear();
    prepareBodies();
  }

  // Rebuilds, parks, unparks and places the bodies that need it, in the
  // order of `bodies`. Only the bodies marked due and those in Bullet that
  // may need it are looked at: a parked body stays as it is until a call
  // of game code (a velocity, an impulse, a force, a new mode) or a rebuild
  // marks it, and Bullet's step changes nothing that would unpark it.
  void prepareBodies() {
    for (BodyProxy* b : inBullet) {
      const bool moved = b->object->transformVersion() != b->version;
      // One that may come to rest unseen waits for the others in order.
      const bool mayRest = b->solids.empty() && !b->kinematic;
      if (moved && !mayRest && !b->dirty) {
        // Moved by game code (or still on its way, for a kinematic body): a
        // new place, in any order, is all it needs (see prepareBody()).
        placeBody(*b);
      } else if (moved || mayRest) {
        markDue(*b);
      }
    }
    if (dueBodies.empty()) return;
    dueNow.swap(dueBodies);
    std::sort(dueNow.begin(), dueNow.end(), [](const BodyProxy* x, const BodyProxy* y) { return x->index < y->index; });
    for (BodyProxy* b : dueNow) {
      b->due = false;
      prepareBody(*b);
    }
    dueNow.clear();
  }

  void prepareBody(BodyProxy& b) {
    if (b.dirty) {
      rebuildBody(b);
    } else {
      const bool unseen = restsUnseen(b);
      if (b.parked && (!unseen || b.body->isActive())) unpark(b);
      if (b.component->object().transformVersion() != b.version) {
        if (unseen) {
          // Asleep, it meets nothing and moves nothing: Bullet takes its pose
          // when something sets it moving (its version stays behind till then).
          if (b.body->isActive()) rest(b);
        } else {
          placeBody(b);
        }
      }
    }
    if (b.inWorld && !b.parked && !b.body->isActive() && restsUnseen(b)) park(b);
  }

  void applyForces() {
    for (ConstantForce* f : forces) {
      auto* rb = f->object().getComponent<RigidBody>();
      if (!rb || !rb->link_.proxy || rb->kinematic_ || !rb->link_.proxy->inWorld) continue;
      BodyProxy& b = *rb->link_.proxy;
      if (b.component->object().transformVersion() != b.version) {
        if (b.parked) unpark(b);
        placeBody(b);
      }
      btRigidBody& body = *b.body;
      const btVector3 total = toBt(f->force) + body.getWorldTransform().getBasis() * toBt(f->relativeForce);
      if (total.isZero()) continue;
      if (b.parked) unpark(b);
      body.applyCentralForce(total);
      body.activate();
    }
  }

  void writeBack() {
    movedBodies.clear();
    awakeBodies.clear();
    for (BodyProxy* b : inBullet) {
      const bool active = b->body->isActive();
      if (active != b->awake) {
        b->awake = active;
        ++sleepersVersion;
      }
      if (!active) continue;
      awakeBodies.push_back(b);
      if (b->kinematic) continue;
      // A body at rest leaves its object alone (and its transform version).
      if (!samePose(b->body->getWorldTransform(), b->poseBefore)) movedBodies.push_back(b);
    }
    // In the order of `bodies`, as the moves are heard of.
    std::sort(movedBodies.begin(), movedBodies.end(),
              [](const BodyProxy* x, const BodyProxy* y) { return x->index < y->index; });
    for (BodyProxy* b : movedBodies) {
      const btTransform& t = b->body->getWorldTransform();
      SceneObject& o = b->component->object();
      o.setPose(toVec(t.getOrigin()), toQuat(t.getRotation()));
      b->version = o.transformVersion();
      // Its triggers go with it at once: only moves of game code sweep.
      for (ColliderProxy* trigger : b->triggers) {
        if (trigger->collider->object().transformVersion() != trigger->placedVersion) placeCollider(*trigger, 1);
      }
    }
  }

  Vec3 velocityOf(const ColliderProxy& c) const {
    if (!c.body) return Vec3(0.0f);
    const btRigidBody& body = *c.body->body;
    return toVec(c.body->component->kinematic_ ? body.getLinearVelocity() : c.body->velocityBefore);
  }

  void collectContacts() {
    scratch.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const std::size_t first = scratch.size();
      const int points = m->getNumContacts();
      for (int j = 0; j < points; ++j) {
        const btManifoldPoint& p = m->getContactPoint(j);
        if (p.getDistance() > 0) continue;
        ColliderProxy* a = colliderOf(m->getBody0(), p.m_index0);
        ColliderProxy* b = colliderOf(m->getBody1(), p.m_index1);
        if (!a || !b || a == b) continue;
        Vec3 normal = toVec(p.m_normalWorldOnB);  // points from body 1 toward body 0
        if (a->serial > b->serial) {
          std::swap(a, b);
          normal = -normal;
        }
        // A pair's first touching point in the manifold stands for it.
        if (std::any_of(scratch.begin() + static_cast<std::ptrdiff_t>(first), scratch.end(),
                        [&](const Touch& t) { return t.a == a && t.b == b; })) {
          continue;
        }
        const Vec3 point = (toVec(p.getPositionWorldOnA()) + toVec(p.getPositionWorldOnB())) * 0.5f;
        scratch.push_back({a->serial, b->serial, a, b, a->trigger || b->trigger, point, normal, scratch.size()});
      }
    }
    for (ColliderProxy* c : boundsTriggers) collectBoundsContacts(*c);
    // In pair order; a pair found in more than one manifold keeps the first.
    std::sort(scratch.begin(), scratch.end(),
              [](const Touch& x, const Touch& y) { return x < y || (!(y < x) && x.order < y.order); });
    scratch.erase(
        std::unique(scratch.begin(), scratch.end(), [](const Touch& x, const Touch& y) { return x.sameKey(y); }),
        scratch.end());
    for (ColliderProxy* c : boundsTriggers) {
      stillTouches(*c);
      if (!c->stillTouchingNow.empty() && !c->touchesStill) {
        c->touchesStill = true;
        stillTouchers.push_back(c);
      }
    }
  }

  // A trigger that meets by bounds touches every collider whose box overlaps
  // its own, under the pair rules of the broadphase filter.
  //
  // The touch of a trigger that meets by bounds with a collider whose box
  // overlaps its own, at the middle of the overlap.
  static Touch boundsTouch(ColliderProxy& trigger, ColliderProxy& other, const btVector3& min, const btVector3& max,
                           const btVector3& otherMin, const btVector3& otherMax, std::size_t order) {
    btVector3 low = otherMin, high = otherMax;
    low.setMax(min);
    high.setMin(max);
    ColliderProxy* a = &trigger;
    ColliderProxy* b = &other;
    if (a->serial > b->serial) std::swap(a, b);
    return {a->serial, b->serial, a, b, true, toVec((low + high) * 0.5f), Vec3(0.0f), order};
  }

  // The touch of two colliders, for a look-up in a list in pair order.
  static Touch touchKey(ColliderProxy& x, ColliderProxy& y) {
    ColliderProxy* a = &x;
    ColliderProxy* b = &y;
    if (a->serial > b->serial) std::swap(a, b);
    return {a->serial, b->serial, a, b, a->trigger || b->trigger, Vec3(0.0f), Vec3(0.0f), 0};
  }

  static bool holds(const std::vector<Touch>& touches, const Touch& key) {
    auto it = std::lower_bound(touches.begin(), touches.end(), key);
    return it != touches.end() && it->sameKey(key);
  }

  static bool holds(const std::vector<ColliderProxy*>& stills, const ColliderProxy& still) {
    auto it = std::lower_bound(stills.begin(), stills.end(), still.serial,
                               [](const ColliderProxy* x, std::uint64_t serial) { return x->serial < serial; });
    return it != stills.end() && *it == &still;
  }

  // Whether either side of a touch kept it apart, with a still collider, in
  // `stills` (stillTouching or stillTouchingNow): a collider that gains or
  // loses a body moves its touch from one list to the other.
  template <class StillList>
  static bool keptApart(const Touch& t, StillList stills) {
    return holds(stills(*t.a), *t.b) || holds(stills(*t.b), *t.a);
  }

  // Where a trigger that meets by bounds stands at this step: on the origin
  // of a kinematic body placed where its object is (the cleaner that follows
  // the rider), where Bullet holds that body, worked out once, in prepare.
  static btTransform boundsPose(const ColliderProxy& c) {
    if (c.atBodyOrigin && c.body) {
      const BodyProxy& b = *c.body;
      if (b.inWorld && !b.parked && b.kinematic && b.version == b.object->transformVersion()) {
        return b.body->getWorldTransform();
      }
    }
    return colliderPose(*c.collider);
  }

  // The touches of a trigger that meets by bounds with the colliders of
  // bodies; its box is kept for stillTouches.
  void collectBoundsContacts(ColliderProxy& c) {
    BoundsCache& cache = *c.bounds;
    btVector3& min = cache.boxMin;
    btVector3& max = cache.boxMax;
    c.shape->getAabb(boundsPose(c), min, max);
    auto meetShape = [&](ColliderProxy* other, const btCollisionShape& shape, const btTransform& pose) {
      btVector3 otherMin, otherMax;
      shape.getAabb(pose, otherMin, otherMax);
      if (boxesOverlap(min, max, otherMin, otherMax)) {
        scratch.push_back(boundsTouch(c, *other, min, max, otherMin, otherMax, scratch.size()));
      }
    };
    // The order of the touches does not matter here: they are sorted after.
    auto apart = [&](const BodyProxy& b) {
      return &b == c.body || (c.body && !filter.ignored.empty() && filter.ignored.count(bodyPair(&b, c.body)));
    };
    // A shape whose sphere (see reachOf()) lies clear of the box is not looked at.
    auto near = [&](const btVector3& origin, btScalar reach) { return cubeOverlaps(min, max, origin, reach); };
    auto meetSolids = [&](BodyProxy& b) {
      const btTransform& pose = b.body->getWorldTransform();
      if (!near(pose.getOrigin(), b.reach)) return;
      if (b.compound) {
        const int children = std::min(b.compound->getNumChildShapes(), static_cast<int>(b.solids.size()));
        for (int i = 0; i < children; ++i) {
          meetShape(b.solids[i], *b.compound->getChildShape(i), pose * b.compound->getChildTransform(i));
        }
      } else {
        meetShape(b.solids.front(), *b.body->getCollisionShape(), pose);
      }
    };
    // Only bodies in Bullet have solid colliders (a parked one has none).
    for (BodyProxy* b : awakeBodies) {
      if (!b->solids.empty() && !apart(*b)) meetSolids(*b);
    }
    if (!cache.sleepersSearch.covers(min, max, sleepersVersion)) searchSleepers(cache, min, max);
    for (BodyProxy* b : cache.sleepers) {
      if (!apart(*b) && !sleepsApart(*b, min, max)) meetSolids(*b);
    }
    for (ColliderProxy* t : followingTriggers) {
      const btTransform& pose = t->standalone->getWorldTransform();
      if (t->body->inWorld && near(pose.getOrigin(), t->reach) && !apart(*t->body)) meetShape(t, *t->shape, pose);
    }
  }

  // The sleeping bodies with solid colliders whose boxes in Bullet overlap a
  // box larger than [min, max] (see SearchedBox): while none of them
  // wakes or moves and no other falls asleep, the others lie clear of any
  // box inside it.
  void searchSleepers(BoundsCache& cache, const btVector3& min, const btVector3& max) {
    SearchedBox& searched = cache.sleepersSearch;
    searched.searchFor(min, max, sleepersVersion);
    cache.sleepers.clear();
    for (BodyProxy* b : inBullet) {
      if (b->solids.empty() || b->body->isActive()) continue;
      if (!sleepsApart(*b, searched.min, searched.max)) cache.sleepers.push_back(b);
    }
  }

  // Whether a body's shapes all lie clear of [min, max], as Bullet's box of a
  // sleeping body tells at once: it holds them where the body stopped (see
  // keepBoundsAsleep), a little larger.
  static bool sleepsApart(const BodyProxy& b, const btVector3& min, const btVector3& max) {
    const btBroadphaseProxy* handle = b.body->getBroadphaseHandle();
    return handle && !b.body->isActive() && !TestAabbAgainstAabb2(min, max, handle->m_aabbMin, handle->m_aabbMax);
  }

  // Bullet refreshes the boxes of awake bodies only: one put to sleep, or
  // whose shape changes while it sleeps, gets its box where it now is.
  void keepBoundsAsleep(BodyProxy& b) {
    if (b.inWorld && !b.parked && b.body->getBroadphaseHandle()) {
      world.updateSingleAabb(b.body.get());
      ++sleepersVersion;
    }
  }

  // The touches, in pair order, of a trigger that meets by bounds with the
  // still colliders near it; only a trigger of a body meets them. They come
  // from one look-up in the broadphase over a box a little larger than its
  // own, looked up again once it leaves that box (still colliders that
  // come, go or move meanwhile join or leave what it found, see stillComes()).
  //
  // Such a volume moves a little at a time: while none of its edges has
  // crossed an edge of theirs since they were tested one by one, it meets
  // the same ones (every comparison comes out the same).
  void stillTouches(ColliderProxy& c) {
    c.stillTouchingNow.clear();
    if (!c.body) return;
    BoundsCache& cache = *c.bounds;
    const btVector3& min = cache.boxMin;
    const btVector3& max = cache.boxMax;
    if (!cache.stillSearch.covers(min, max, BoundsCache::kStillKept)) searchStill(cache, min, max);
    if (cache.stillMetKnown && edgesKept(cache, min, max)) {
      c.stillTouchingNow.assign(cache.stillMet.begin(), cache.stillMet.end());
      return;
    }
    const btScalar inf = std::numeric_limits<btScalar>::infinity();
    btVector3 upperBelow(inf, inf, inf), upperFrom(-inf, -inf, -inf);
    btVector3 lowerTo(inf, inf, inf), lowerAbove(-inf, -inf, -inf);
    for (const BoundsCache::Still& still : cache.still) {
      if (boxesOverlap(min, max, still.min, still.max)) c.stillTouchingNow.push_back(still.collider);
      // An edge that is not a number compares the same wherever the box goes.
      for (int axis = 0; axis < 3; ++axis) {
        const btScalar low = still.min[axis], high = still.max[axis];
        if (max[axis] < low) {
          if (low < upperBelow[axis]) upperBelow[axis] = low;
        } else if (low > upperFrom[axis]) {
          upperFrom[axis] = low;
        }
        if (min[axis] > high) {
          if (high > lowerAbove[axis]) lowerAbove[axis] = high;
        } else if (high < lowerTo[axis]) {
          lowerTo[axis] = high;
        }
      }
    }
    cache.stillMet.assign(c.stillTouchingNow.begin(), c.stillTouchingNow.end());
    cache.upperBelow = upperBelow;
    cache.upperFrom = upperFrom;
    cache.lowerTo = lowerTo;
    cache.lowerAbove = lowerAbove;
    cache.stillMetKnown = true;
  }

  // Whether the box [min, max] lies where every comparison of its edges with
  // the still colliders' comes out as when they were last tested (false
  // for a box with an edge that is not a number).
  static bool edgesKept(const BoundsCache& cache, const btVector3& min, const btVector3& max) {
    for (int axis = 0; axis < 3; ++axis) {
      if (!(max[axis] < cache.upperBelow[axis] && max[axis] >= cache.upperFrom[axis] &&
            min[axis] <= cache.lowerTo[axis] && min[axis] > cache.lowerAbove[axis])) {
        return false;
      }
    }
    return true;
  }

  // The still colliders (no body) whose boxes overlap a box larger than
  // [min, max] (see SearchedBox).
  void searchStill(BoundsCache& cache, const btVector3& min, const btVector3& max) {
    cache.stillSearch.searchFor(min, max, BoundsCache::kStillKept);
    cache.still.clear();
    cache.stillMetKnown = false;
    struct Search : btBroadphaseAabbCallback {
      BoundsCache& cache;
      explicit Search(BoundsCache& c) : cache(c) {}
      bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() != detail::kColliderTag) return true;
        auto* collider = static_cast<ColliderProxy*>(object->getUserPointer());
        if (collider->body) return true;
        BoundsCache::Still still{collider, {}, {}};
        object->getCollisionShape()->getAabb(object->getWorldTransform(), still.min, still.max);
        if (TestAabbAgainstAabb2(cache.stillSearch.min, cache.stillSearch.max, still.min, still.max)) {
          cache.still.push_back(still);
        }
        return true;
      }
    } search(cache);
    broadphase.aabbTest(cache.stillSearch.min, cache.stillSearch.max, search);
    // In serial order, the trigger's touches with them come in pair order.
    std::sort(cache.still.begin(), cache.still.end(), [](const BoundsCache::Still& x, const BoundsCache::Still& y) {
      return x.collider->serial < y.collider->serial;
    });
  }

  void compareContacts() {
    pending.clear();
    const auto before = [](const ColliderProxy& c) -> const std::vector<ColliderProxy*>& { return c.stillTouching; };
    const auto now = [](const ColliderProxy& c) -> const std::vector<ColliderProxy*>& { return c.stillTouchingNow; };
    // Exits first, then enters, each in pair order. Most steps keep the
    // pairs of the step before, and none of them comes or goes.
    const bool samePairs =
        touching.size() == scratch.size() && std::equal(touching.begin(), touching.end(), scratch.begin(),
                                                        [](const Touch& x, const Touch& y) { return x.sameKey(y); });
    if (!samePairs) {
      auto current = scratch.begin();
      for (const Touch& t : touching) {
        while (current != scratch.end() && *current < t) ++current;
        if (current != scratch.end() && current->sameKey(t)) continue;
        if (t.trigger && !keptApart(t, now))
          pending.push_back({Kind::TriggerExit, t.a, t.b, t.point, t.normal, {}, {}});
      }
    }
    const std::size_t generalExits = pending.size();
    for (ColliderProxy* c : stillTouchers) {
      c->stillChanged = c->stillTouching != c->stillTouchingNow;
      if (!c->stillChanged) continue;
      forEachMissing(c->stillTouching, c->stillTouchingNow, [&](ColliderProxy& still) {
        const Touch key = touchKey(*c, still);
        if (!holds(scratch, key)) pending.push_back({Kind::TriggerExit, key.a, key.b, {}, {}, {}, {}});
      });
    }
    sortFrom(generalExits);
    const std::size_t enters = pending.size();
    if (!samePairs) {
      auto previous = touching.begin();
      for (const Touch& t : scratch) {
        while (previous != touching.end() && *previous < t) ++previous;
        if (previous != touching.end() && previous->sameKey(t)) continue;
        if (t.trigger) {
          if (!keptApart(t, before)) pending.push_back({Kind::TriggerEnter, t.a, t.b, t.point, t.normal, {}, {}});
        } else {
          pending.push_back({Kind::CollisionEnter, t.a, t.b, t.point, t.normal, velocityOf(*t.a), velocityOf(*t.b)});
        }
      }
    }
    const std::size_t generalEnters = pending.size();
    for (ColliderProxy* c : stillTouchers) {
      if (!c->stillChanged) continue;
      forEachMissing(c->stillTouchingNow, c->stillTouching, [&](ColliderProxy& still) {
        const Touch key = touchKey(*c, still);
        if (!holds(touching, key)) pending.push_back({Kind::TriggerEnter, key.a, key.b, {}, {}, {}, {}});
      });
    }
    if (pending.size() != generalEnters) sortFrom(enters);
    touching.swap(scratch);
    auto kept = stillTouchers.begin();
    for (ColliderProxy* c : stillTouchers) {
      c->stillTouching.swap(c->stillTouchingNow);
      c->stillTouchingNow.clear();
      c->touchesStill = !c->stillTouching.empty();
      if (c->touchesStill) *kept++ = c;
    }
    stillTouchers.erase(kept, stillTouchers.end());
  }

  // Calls `missing` for each collider of `from` that `in` lacks; both are in
  // serial order.
  template <class Missing>
  static void forEachMissing(const std::vector<ColliderProxy*>& from, const std::vector<ColliderProxy*>& in,
                             Missing missing) {
    auto other = in.begin();
    for (ColliderProxy* c : from) {
      while (other != in.end() && (*other)->serial < c->serial) ++other;
      if (other == in.end() || *other != c) missing(*c);
    }
  }

  // Puts the events from `first` on in pair order: those of the touches with
  // still colliders join the others'.
  void sortFrom(std::size_t first) {
    if (pending.size() - first < 2) return;
    std::sort(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end(), [](const Event& x, const Event& y) {
      if (x.a->serial != y.a->serial) return x.a->serial < y.a->serial;
      return x.b->serial < y.b->serial;
    });
  }

  void deliverSide(std::size_t i, bool sideA) {
    const Event& first = pending[i];
    if (!first.a) return;
    ColliderProxy* self = sideA ? first.a : first.b;
    SceneObject* targets[2] = {&self->collider->object(), self->body ? &self->body->component->object() : nullptr};
    if (targets[1] == targets[0]) targets[1] = nullptr;
    for (SceneObject* target : targets) {
      if (!target) continue;
      behaviours.clear();
      for (auto& component : target->components()) {
        if (auto* b = as<Behaviour>(component.get())) behaviours.push_back(b);
      }
      for (Behaviour* b : behaviours) {
        const Event& e = pending[i];
        if (!e.a) return;
        if (!b->isActiveAndEnabled() && !(b->hearsContactsWhenDisabled() && target->activeInHierarchy())) continue;
        ColliderProxy* other = sideA ? e.b : e.a;
        Collider& otherCollider = *other->collider;
        switch (e.kind) {
          case Kind::TriggerEnter:
            contain(b, "onTriggerEnter", [&] { b->onTriggerEnter(otherCollider); });
            break;
          case Kind::TriggerExit:
            contain(b, "onTriggerExit", [&] { b->onTriggerExit(otherCollider); });
            break;
          case Kind::CollisionEnter: {
            Collision collision;
            collision.collider = &otherCollider;
            collision.object = &otherCollider.object();
            collision.rigidBody = other->body ? other->body->component : nullptr;
            collision.point = e.point;
            collision.normal = sideA ? e.normal : -e.normal;
            collision.relativeVelocity = sideA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
            contain(b, "onCollisionEnter", [&] { b->onCollisionEnter(collision); });
            break;
          }
        }
      }
    }
  }

  void deliver() {
    // Callbacks may take colliders out of the world, which voids their
    // events in place; nothing is added to `pending` meanwhile.
    for (std::size_t i = 0; i < pending.size(); ++i) {
      deliverSide(i, true);
      deliverSide(i, false);
    }
    pending.clear();
  }

  // Takes the body and the triggers on it out of Bullet and back in before
  // the next step, so that the pair filter judges their pairs afresh.
  void refilter(BodyProxy& b) {
    markRebuild(b);
    for (ColliderProxy* t : b.triggers) markDirty(*t);
  }

  void forget(ColliderProxy* c) {
    touching.erase(
        std::remove_if(touching.begin(), touching.end(), [c](const Touch& t) { return t.a == c || t.b == c; }),
        touching.end());
    for (ColliderProxy* toucher : stillTouchers) {
      for (auto* list : {&toucher->stillTouching, &toucher->stillTouchingNow}) {
        list->erase(std::remove(list->begin(), list->end(), c), list->end());
      }
    }
    if (c->touchesStill) {
      c->stillTouching.clear();
      c->stillTouchingNow.clear();
      c->touchesStill = false;
      stillTouchers.erase(std::find(stillTouchers.begin(), stillTouchers.end(), c));
    }
    for (Event& e : pending) {
      if (e.a == c || e.b == c) e.a = e.b = nullptr;
    }
  }
};

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld& PhysicsWorld::of(Runtime& runtime) {
  if (PhysicsWorld* existing = runtime.find<PhysicsWorld>()) return *existing;
  std::shared_ptr<PhysicsWorld> world(new PhysicsWorld());
  runtime.provide<PhysicsWorld>(world);
  std::weak_ptr<PhysicsWorld> weak = world;
  runtime.addStage(Stage::FixedStep, [weak, &runtime](float dt) {
    if (auto w = weak.lock()) w->step(dt, runtime.fixedStepsLeft());
  });
  return *world;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }

PhysicsWorld::~PhysicsWorld() {
  Impl& m = *impl_;
  for (std::size_t i = 0; i < m.liveWatches; ++i) m.watches[i]->object->setTransformListener(nullptr);
  for (auto& c : m.colliders) {
    if (c->standalone) m.world.removeCollisionObject(c->standalone.get());
    c->collider->link_.world = nullptr;
    c->collider->link_.proxy = nullptr;
  }
  for (auto& b : m.bodies) {
    m.leaveBullet(*b);
    b->component->velocity_ = toVec(b->body->getLinearVelocity());
    b->component->angularVelocity_ = toVec(b->body->getAngularVelocity());
    b->component->link_.world = nullptr;
    b->component->link_.proxy = nullptr;
  }
  for (ConstantForce* f : m.forces) f->link_.world = nullptr;
}

Vec3 PhysicsWorld::gravity() const { return toVec(impl_->gravity); }

void PhysicsWorld::setGravity(const Vec3& gravity) {
  impl_->gravity = toBt(gravity);
  impl_->world.setGravity(impl_->gravity);
  for (auto& b : impl_->bodies) {
    impl_->applyGravity(*b);
    if (!b->component->kinematic_) b->body->activate();
    impl_->markDue(*b);
  }
}

std::size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
std::size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

void PhysicsWorld::setBulletStepObserver(BulletStepObserver* observer) { impl_->observer = observer; }

void PhysicsWorld::step(float dt, int stepsLeftInFrame) {
  if (!(dt > 0.0f)) return;
  Impl& m = *impl_;
  if (m.stepping) {
    debug::error("PhysicsWorld::step called from a contact call; ignored");
    return;
  }
  m.stepping = true;
  m.stepsLeft = std::max(stepsLeftInFrame, 1);
  m.prepare();
  m.applyForces();
  // Read of dynamic bodies only: a kinematic one's contacts carry its
  // velocity from Bullet, and it writes no pose back.
  for (BodyProxy* b : m.inBullet) {
    if (b->kinematic) continue;
    b->velocityBefore = b->body->getLinearVelocity();
    b->poseBefore = b->body->getWorldTransform();
  }
  if (m.observer) m.observer->bulletStepBegins();
  m.world.stepSimulation(dt, 0);
  if (m.observer) m.observer->bulletStepEnded();
  m.writeBack();
  m.collectContacts();
  m.compareContacts();
  m.deliver();
  m.stepping = false;
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::add(Collider& collider) {
  if (collider.link_.world) return;
  auto proxy = std::make_unique<ColliderProxy>();
  proxy->collider = &collider;
  proxy->serial = impl_->nextSerial++;
  proxy->index = impl_->colliders.size();
  collider.link_.world = this;
  collider.link_.proxy = proxy.get();
  impl_->markDirty(*proxy);
  impl_->colliders.push_back(std::move(proxy));
  impl_->watch(collider);
}

void PhysicsWorld::remove(Collider& collider) {
  ColliderProxy* c = collider.link_.proxy;
  collider.link_.world = nullptr;
  collider.link_.proxy = nullptr;
  if (!c) return;
  Impl& m = *impl_;
  // Its shape waits on it for its return, unless a setting changed it since.
  m.detach(*c, c->dirty ? nullptr : &collider.spare_);
  m.forget(c);
  m.unwatch(*c);
  // Its place is left empty, so that the others keep their order: a level
  // switches off hundreds of colliders that no step has taken in yet.
  if (c->dirty) {
    auto& dirty = m.dirtyColliders;
    if (c->dirtyIndex < dirty.size() && dirty[c->dirtyIndex] == c) dirty[c->dirtyIndex] = nullptr;
  }
  const std::size_t index = c->index;
  if (index + 1 != m.colliders.size()) {
    std::swap(m.colliders[index], m.colliders.back());
    m.colliders[index]->index = index;
  }
  m.colliders.pop_back();
}

void PhysicsWorld::shapeChanged(Collider& collider) {
  if (collider.link_.proxy) impl_->markDirty(*collider.link_.proxy);
}

void PhysicsWorld::add(RigidBody& body) {
  if (body.link_.world) return;
  Impl& m = *impl_;
  auto proxy = std::make_unique<BodyProxy>();
  proxy->component = &body;
  proxy->object = &body.object();
  proxy->index = m.bodies.size();
  btRigidBody::btRigidBodyConstructionInfo info(body.mass_, nullptr, &proxy->empty);
  proxy->body = std::make_unique<btRigidBody>(info);
  proxy->body->setUserPointer(proxy.get());
  proxy->body->setUserIndex(detail::kBodyTag);
  proxy->body->setFlags(proxy->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  proxy->body->setLinearVelocity(toBt(body.velocity_));
  proxy->body->setAngularVelocity(toBt(body.angularVelocity_));
  body.link_.world = this;
  body.link_.proxy = proxy.get();
  m.markDue(*proxy);
  m.bodies.push_back(std::move(proxy));
  // Colliders below may belong to this body now.
  for (Collider* c : body.object().getComponentsInChildren<Collider>(true)) {
    if (c->link_.proxy) m.markDirty(*c->link_.proxy);
  }
}

void PhysicsWorld::remove(RigidBody& body) {
  BodyProxy* b = body.link_.proxy;
  body.link_.world = nullptr;
  body.link_.proxy = nullptr;
  if (!b) return;
  Impl& m = *impl_;
  body.velocity_ = toVec(b->body->getLinearVelocity());
  body.angularVelocity_ = toVec(b->body->getAngularVelocity());
  std::vector<ColliderProxy*> attached = b->solids;
  attached.insert(attached.end(), b->triggers.begin(), b->triggers.end());
  for (ColliderProxy* c : attached) {
    m.detach(*c);
    m.markDirty(*c);
  }
  m.leaveBullet(*b);
  if (b->due) m.dueBodies.erase(std::find(m.dueBodies.begin(), m.dueBodies.end(), b));
  for (auto it = m.filter.ignored.begin(); it != m.filter.ignored.end();) {
    it = (it->first == b || it->second == b) ? m.filter.ignored.erase(it) : std::next(it);
  }
  const std::size_t index = b->index;
  if (index + 1 != m.bodies.size()) {
    std::swap(m.bodies[index], m.bodies.back());
    m.bodies[index]->index = index;
  }
  m.bodies.pop_back();
}

void PhysicsWorld::ignoreCollision(const RigidBody& a, const RigidBody& b, bool ignore) {
  BodyProxy* first = a.link_.proxy;
  BodyProxy* second = b.link_.proxy;
  if (!first || !second || first == second) {
    debug::warning("PhysicsWorld::ignoreCollision needs two bodies in the world: " + a.object().path() + " and " +
                   b.object().path());
    return;
  }
  Impl& m = *impl_;
  const BodyPair pair = bodyPair(first, second);
  const bool changed = ignore ? m.filter.ignored.insert(pair).second : m.filter.ignored.erase(pair) > 0;
  if (!changed) return;
  m.refilter(*first);
  m.refilter(*second);
}

void PhysicsWorld::modeChanged(RigidBody& body) {
  BodyProxy* b = body.link_.proxy;
  if (!b || b->dirty) return;
  impl_->applyMode(*b);
  impl_->markDue(*b);
}

void PhysicsWorld::sleep(RigidBody& body) {
  BodyProxy* b = body.link_.proxy;
  if (!b) return;
  if (b->dirty || !b->inWorld) {
    // Rebuilt before the next step: it sleeps once it is back.
    body.sleepOnEntry_ = true;
    return;
  }
  const bool wasActive = b->body->isActive();
  impl_->putToSleep(*b);
  if (wasActive) impl_->keepBoundsAsleep(*b);
  impl_->markDue(*b);
}

bool PhysicsWorld::isSleeping(const RigidBody& body) const {
  const BodyProxy* b = body.link_.proxy;
  if (!b) return false;
  if (b->dirty || !b->inWorld) return body.sleepOnEntry_;
  return b->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::add(ConstantForce& force) {
  if (force.link_.world) return;
  force.link_.world = this;
  impl_->forces.push_back(&force);
}

void PhysicsWorld::remove(ConstantForce& force) {
  force.link_.world = nullptr;
  auto& list = impl_->forces;
  list.erase(std::remove(list.begin(), list.end(), &force), list.end());
}

Vec3 PhysicsWorld::velocity(const RigidBody& body) const { return toVec(body.link_.proxy->body->getLinearVelocity()); }

Vec3 PhysicsWorld::angularVelocity(const RigidBody& body) const {
  return toVec(body.link_.proxy->body->getAngularVelocity());
}

void PhysicsWorld::setVelocity(RigidBody& body, const Vec3& linear, const Vec3& angular) {
  btRigidBody& b = *body.link_.proxy->body;
  b.setLinearVelocity(toBt(linear));
  b.setAngularVelocity(toBt(angular));
  if (!body.kinematic_) b.activate();
  impl_->markDue(*body.link_.proxy);
}

void PhysicsWorld::addImpulse(RigidBody& body, const Vec3& impulse) {
  btRigidBody& b = *body.link_.proxy->body;
  b.applyCentralImpulse(toBt(impulse));
  b.activate();
  impl_->markDue(*body.link_.proxy);
}

void PhysicsWorld::addForce(RigidBody& body, const Vec3& force) {
  btRigidBody& b = *body.link_.proxy->body;
  b.applyCentralForce(toBt(force));
  b.activate();
  impl_->markDue(*body.link_.proxy);
}

}  // namespace engine
