/*
 * Checks object poses, hierarchy, lookup, copying and destruction by building small object trees
 * and comparing what they report with values worked out by hand or by a plain model. Pose and
 * hierarchy tests mostly use bare objects from SceneObject::create, which need no Runtime. Tests
 * of lookup, instantiation and destruction register a scene builder, load the scene and then act
 * on the live objects. Where callbacks matter, recorders write to a journal that is cleared just
 * before the step under test. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "engine/core/runtime.h"
#include "engine/core/tests/test_behaviours.h"

using namespace engine;

namespace {

// Compares component by component with an absolute tolerance, enough for the rounding of rotations
// at the small coordinates used here. Where a test needs bit-for-bit equality it uses EXPECT_EQ
// instead.
void expectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Transform, WorldPoseThroughParentsAndReparenting) {
  auto parent = SceneObject::create("p");
  parent->setPosition({1, 2, 3});
  parent->setRotation(fromEulerDegrees({0, 90, 0}));
  parent->setLocalScale({2, 2, 2});
  auto child = SceneObject::create("c");
  child->setParent(parent.get(), false);
  child->setLocalPosition({0, 0, 1});
  // Rotating +z by 90 degrees about y gives +x; scale 2.
  expectNear(child->position(), {3, 2, 3});
  // A direction takes the parent's rotation but not its scale, so the result has length 1 although
  // the parent scales by 2.
  expectNear(child->forward(), {1, 0, 0});

  // The setter takes a world point and has to undo the parent's pose: (-1, -2, -3) from the
  // parent, turned back by 90 degrees and halved, is a local position of (1.5, -1, -0.5).
  child->setPosition({0, 0, 0});
  expectNear(child->position(), {0, 0, 0});

  // Keeping the world pose when leaving the parent...
  auto other = SceneObject::create("o");
  // The new parent has an identity pose, so keeping the world pose makes the local values equal to
  // the world ones: position zero and scale 2.
  child->setParent(other.get(), true);
  expectNear(child->position(), {0, 0, 0});
  expectNear(child->forward(), {1, 0, 0});
  expectNear(child->lossyScale(), {2, 2, 2});
  // ...or keeping the local values.
  child->setParent(parent.get(), false);
  // Zero comes from the stay under "o", which rewrote the local position. Carried over unchanged,
  // it puts the child exactly at the origin of "p".
  expectNear(child->localPosition(), {0, 0, 0});
  expectNear(child->position(), {1, 2, 3});
  EXPECT_EQ(child->path(), "p/c");
}

TEST(Transform, ALocalPoseSetAtOnceIsOneChange) {
  auto parent = SceneObject::create("p");
  auto child = SceneObject::create("c");
  child->setParent(parent.get(), false);
  child->setLocalPosition({0, 0, 1});
  expectNear(child->position(), {0, 0, 1});
  // Both versions are read just before the change, which sets the baseline. Changes that nobody
  // reads in between may be merged, so an exact count of one needs this read.
  const unsigned version = child->transformVersion(), origin = child->originVersion();
  parent->setLocalPose({2, 0, 0}, fromEulerDegrees({0, 90, 0}));
  EXPECT_EQ(parent->localPosition(), Vec3(2, 0, 0));
  // Position and rotation both changed above the child, yet it sees a single step. Two separate
  // notifications with a read between them would have shown as two.
  EXPECT_EQ(child->transformVersion(), version + 1);
  EXPECT_EQ(child->originVersion(), origin + 1);
  // The child's offset (0, 0, 1) turns to (1, 0, 0) and the parent's (2, 0, 0) is added.
  expectNear(child->position(), {3, 0, 0});
  expectNear(child->forward(), {1, 0, 0});
}

TEST(Transform, AWorldPoseSetAtOnceIsOneChangeAndMatchesTheTwoSetters) {
  auto parent = SceneObject::create("p");
  parent->setLocalPose({1, 2, 3}, fromEulerDegrees({10, 90, 0}));
  parent->setLocalScale({2, 1, 2});
  // Without a parent, world and local values coincide; under the rotated and unevenly scaled
  // parent both have to be converted, so the two paths are covered by the same checks.
  for (SceneObject* above : {static_cast<SceneObject*>(nullptr), parent.get()}) {
    auto one = SceneObject::create("one");
    auto two = SceneObject::create("two");
    one->setParent(above, false);
    two->setParent(above, false);
    auto below = SceneObject::create("below");
    below->setParent(one.get(), false);
    // The transform version is taken from the child and the origin version from the object itself,
    // so the test sees the change both where it is made and one level down.
    const unsigned version = below->transformVersion(), origin = one->originVersion();
    const Vec3 position(4, -1, 7);
    const Quat rotation = fromEulerDegrees({0, 30, 45});
    one->setPose(position, rotation);
    two->setPosition(position);
    two->setRotation(rotation);
    // Exact equality, not nearness: setPose has to reach the same local values, to the bit, as
    // setPosition followed by setRotation.
    EXPECT_EQ(one->localPosition(), two->localPosition());
    EXPECT_EQ(one->localRotation(), two->localRotation());
    expectNear(one->position(), position);
    EXPECT_EQ(below->transformVersion(), version + 1);
    EXPECT_EQ(one->originVersion(), origin + 1);
  }
}

TEST(Transform, WorldValuesFollowEveryChangeAbove) {
  auto grand = SceneObject::create("g");
  auto parent = SceneObject::create("p");
  parent->setParent(grand.get(), false);
  auto child = SceneObject::create("c");
  child->setParent(parent.get(), false);
  child->setLocalPosition({0, 0, 1});
  // Each step first reads the child's world values, then changes something above it.
  expectNear(child->position(), {0, 0, 1});
  const unsigned version = child->transformVersion();
  grand->setLocalPosition({5, 0, 0});
  // Asks just for a different version, since callers compare versions and the size of the step
  // carries no meaning here.
  EXPECT_NE(child->transformVersion(), version);
  expectNear(child->position(), {5, 0, 1});
  // Column 3 of a glm matrix holds the translation, so this checks the matrix separately from
  // position().
  expectNear(Vec3(child->worldMatrix()[3]), {5, 0, 1});
  expectNear(child->forward(), {0, 0, 1});
  grand->setRotation(fromEulerDegrees({0, 90, 0}));
  expectNear(child->forward(), {1, 0, 0});
  // The offset (0, 0, 1) turns to (1, 0, 0) around the grandparent, which stands at (5, 0, 0).
  expectNear(child->position(), {6, 0, 0});
  expectNear(child->lossyScale(), {1, 1, 1});
  parent->setLocalScale({3, 3, 3});
  expectNear(child->lossyScale(), {3, 3, 3});
  // The parent's scale stretches the offset to 3 before the grandparent turns it, giving 5 + 3 on
  // x.
  expectNear(child->position(), {8, 0, 0});
  // Leaving the hierarchy for another parent, or for none.
  auto other = SceneObject::create("o");
  other->setLocalPosition({0, 7, 0});
  other->setLocalScale({2, 2, 2});
  child->setParent(other.get(), false);
  expectNear(child->position(), {0, 7, 2});
  expectNear(Vec3(child->worldMatrix()[3]), {0, 7, 2});
  expectNear(child->lossyScale(), {2, 2, 2});
  Runtime rt;
  rt.registerScene("S", [](Scene&) {});
  rt.loadScene("S");
  // Adding an object to a scene makes it a root and takes it off its parent. Its local values
  // stay, so its world position drops back to (0, 0, 1).
  rt.activeScene()->add(child);
  EXPECT_EQ(child->parent(), nullptr);
  expectNear(child->position(), {0, 0, 1});
  expectNear(Vec3(child->worldMatrix()[3]), {0, 0, 1});
  expectNear(child->lossyScale(), {1, 1, 1});
  // A copy placed under a parent takes the parent's pose.
  rt.activeScene()->add(grand);
  SceneObject& copy = rt.instantiate(*child, grand.get());
  // The original's local offset (0, 0, 1) is not applied: with it the copy would stand at (6, 0,
  // 0) instead of the parent's (5, 0, 0).
  expectNear(copy.position(), grand->position());
  expectNear(copy.forward(), {1, 0, 0});
}

// Counts what it is told, object by object.
class CountingListener : public TransformListener {
 public:
  // Reading a missing key through operator[] adds it with a count of 0, so an object the listener
  // never heard of compares equal to an expected count of none.
  std::map<const SceneObject*, int> told;
  void transformChanged(SceneObject& object) override { ++told[&object]; }
  void watchedObjectDestroyed(SceneObject&) override {}
};

// A change stops where an earlier one went that nothing has read since: a
// long run of random changes, reads and notes over a small hierarchy, checked
// against what each object should see. Every read after a change of an
// object's world pose (here or above) gives a new version, every read without
// one the same; the world values read are those worked out afresh, to the
// bit; a listener hears of the first change after each note, once.
TEST(Transform, VersionsWorldValuesAndListenersFollowEveryChangeInAnyOrder) {
  // The objects tell the listener of their end: it outlives them.
  CountingListener listener;
  std::vector<ObjectPtr> objects;
  for (int i = 0; i < 7; ++i) objects.push_back(SceneObject::create("o" + std::to_string(i)));
  // Index of the parent of each object, -1 for a root: 0 holds 1 and 2, 3 is under 1, 4 under 3, 5
  // under 2, and 6 stands alone. The chain 0, 1, 3, 4 gives changes several levels to travel.
  const int parents[] = {-1, 0, 0, 1, 3, 2, -1};
  for (int i = 0; i < 7; ++i) {
    if (parents[i] >= 0) objects[i]->setParent(objects[parents[i]].get(), false);
  }
  // The model's view of one object. The numbers are the versions at its last full read, and the
  // Changed flags say what has happened since. "read" guards the first comparison, which has no
  // baseline; "noticed" means the listener has been told and no note has been made since.
  struct Seen {
    unsigned transform = 0, origin = 0, hierarchy = 0;
    bool read = false, transformChanged = false, originChanged = false, hierarchyChanged = false;
    bool watched = false, noticed = false;
    int told = 0;
  };
  std::map<const SceneObject*, Seen> seen;
  // True also when both are the same object. The sweep after a change relies on that to include
  // the target, and the cycle check relies on it to refuse an object as its own parent.
  auto below = [](const SceneObject& o, const SceneObject& top) {
    for (const SceneObject* p = &o; p; p = p->parent()) {
      if (p == &top) return true;
    }
    return false;
  };
  // Multiplies from the root down. Float products depend on grouping, so the bit-exact comparisons
  // hold only if the cached matrices are built in this same order.
  std::function<Mat4(const SceneObject&)> freshMatrix = [&](const SceneObject& o) {
    return o.parent() ? freshMatrix(*o.parent()) * o.localMatrix() : o.localMatrix();
  };
  // The fourth component of 1 makes the parent's translation count.
  auto freshPosition = [&](const SceneObject& o) {
    return o.parent() ? Vec3(freshMatrix(*o.parent()) * Vec4(o.localPosition(), 1.0f)) : o.localPosition();
  };
  std::function<Quat(const SceneObject&)> freshRotation = [&](const SceneObject& o) {
    return o.parent() ? freshRotation(*o.parent()) * o.localRotation() : o.localRotation();
  };
  // Scales multiply component by component and rotations are ignored, so this is not the scale one
  // would extract from the matrix of a rotated, unevenly scaled chain.
  std::function<Vec3(const SceneObject&)> freshScale = [&](const SceneObject& o) {
    return o.parent() ? freshScale(*o.parent()) * o.localScale() : o.localScale();
  };

  // A fixed seed repeats the run, so the step number in a failure message leads back to the same
  // change.
  std::mt19937 random(7);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  // Steps of 0.025 from -2.5 to 2.475.
  auto amount = [&] { return static_cast<float>(pick(200)) / 40.0f - 2.5f; };
  auto anyVector = [&] { return Vec3(amount(), amount(), amount()); };
  // The added 3 keeps the first component at 0.5 or more, so the quaternion never has zero length
  // and can be normalized.
  auto anyRotation = [&] { return glm::normalize(Quat(amount() + 3.0f, amount(), amount(), amount())); };
  for (int step = 0; step < 5000; ++step) {
    SceneObject& target = *objects[pick(7)];
    // 0 to 7 change something, 8 reads, 9 notes and 10 switches the listener.
    const unsigned op = pick(11);
    // One read in three fills a single cached value and leaves the model alone. The versions last
    // seen stay the baseline, so a change made before this read must still show at the next full
    // one.
    if (op == 8 && pick(3) == 0) {
      // One world value alone.
      switch (pick(4)) {
        case 0:
          EXPECT_EQ(target.rotation(), freshRotation(target)) << "step " << step;
          break;
        case 1:
          EXPECT_EQ(target.lossyScale(), freshScale(target)) << "step " << step;
          break;
        case 2:
          EXPECT_EQ(target.worldMatrix(), freshMatrix(target)) << "step " << step;
          break;
        default:
          EXPECT_EQ(target.position(), freshPosition(target)) << "step " << step;
      }
      continue;
    }
    if (op == 8) {
      // A copy, while "now" refers to the stored entry; with two references the new versions would
      // overwrite the old before they are compared.
      const Seen before = seen[&target];
      Seen& now = seen[&target];
      now.transform = target.transformVersion();
      now.origin = target.originVersion();
      now.hierarchy = target.hierarchyVersion();
      if (before.read) {
        // Tests both directions: a change must give a new version, and no change must give the
        // same one.
        EXPECT_EQ(before.transformChanged, now.transform != before.transform) << "step " << step;
        EXPECT_EQ(before.originChanged, now.origin != before.origin) << "step " << step;
        EXPECT_EQ(before.hierarchyChanged, now.hierarchy != before.hierarchy) << "step " << step;
      }
      now.read = true;
      now.transformChanged = now.originChanged = now.hierarchyChanged = false;
      // Read in a random order: a cached value above may be filled first.
      if (pick(2)) {
        EXPECT_EQ(target.worldMatrix(), freshMatrix(target)) << "step " << step;
      }
      EXPECT_EQ(target.position(), freshPosition(target)) << "step " << step;
      EXPECT_EQ(target.rotation(), freshRotation(target)) << "step " << step;
      EXPECT_EQ(target.lossyScale(), freshScale(target)) << "step " << step;
      EXPECT_EQ(target.worldMatrix(), freshMatrix(target)) << "step " << step;
      continue;
    }
    if (op == 9) {
      // A note lets the listener hear of the next change again. Without one, further changes to
      // this object or above it add nothing to its count.
      target.transformNoted();
      seen[&target].noticed = false;
      continue;
    }
    if (op == 10) {
      Seen& s = seen[&target];
      s.watched = !s.watched;
      // A freshly attached listener starts with nothing heard, so the next change is expected to
      // reach it.
      s.noticed = false;
      target.setTransformListener(s.watched ? &listener : nullptr);
      continue;
    }
    // "moves" tells whether the target's own origin counts as changed. Turning or scaling an
    // object leaves its origin in place but carries everything below it along.
    bool moves = true, reparents = false;
    switch (op) {
      case 0:
        target.setLocalPosition(anyVector());
        break;
      case 1:
        target.setLocalRotation(anyRotation());
        moves = false;
        break;
      case 2:
        // Factors lie between 1 and 3.5, so no parent has a zero scale, which the world setters
        // could not undo.
        target.setLocalScale(Vec3(1.0f) + glm::abs(anyVector()));
        moves = false;
        break;
      case 3:
        target.setLocalPose(anyVector(), anyRotation());
        break;
      case 4:
        target.setPosition(anyVector());
        break;
      case 5:
        target.setRotation(anyRotation());
        moves = false;
        break;
      case 6:
        target.setPose(anyVector(), anyRotation());
        break;
      default: {
        SceneObject& parent = *objects[pick(7)];
        // Skips moves that would form a cycle or change nothing. The continue leaves the whole
        // step, so the model records no change for them.
        if (below(parent, target) || target.parent() == &parent) continue;
        // Counts as a change of transform and origin even when the world pose is kept.
        target.setParent(&parent, pick(2) == 0);
        reparents = true;
      }
    }
    for (auto& o : objects) {
      if (!below(*o, target)) continue;
      Seen& s = seen[o.get()];
      s.transformChanged = true;
      // For example, rotating object 1 in the starting tree marks the origins of 3 and 4 as
      // changed but not its own.
      s.originChanged = s.originChanged || moves || o.get() != &target;
      s.hierarchyChanged = s.hierarchyChanged || reparents;
      if (s.watched && !s.noticed) {
        s.noticed = true;
        ++s.told;
      }
    }
    for (auto& o : objects) {
      // Stops at the first mismatch, because the counts would stay apart in the steps that follow.
      ASSERT_EQ(listener.told[o.get()], seen[o.get()].told) << o->name() << " at step " << step;
    }
  }
}

TEST(Transform, EulerHelpersRoundTrip) {
  // Different angles can describe one rotation, 350 and -10 degrees for instance, so the rotations
  // are compared and not the triples.
  for (Vec3 e : {Vec3(0, 0, 15), Vec3(10, 20, 30), Vec3(0, 180, 0), Vec3(350, 45, 5)}) {
    Vec3 back = toEulerDegrees(fromEulerDegrees(e));
    Quat a = fromEulerDegrees(e), b = fromEulerDegrees(back);
    // A quaternion and its negative are the same rotation, hence the absolute value; 1 means
    // equal.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
  }
  expectNear(toEulerDegrees(fromEulerDegrees({0, 0, 15})), {0, 0, 15});
}

TEST(Hierarchy, ChildByIndexIsCheckedAndCyclesAreRefused) {
  auto root = SceneObject::create("root");
  auto a = SceneObject::create("a");
  a->setParent(root.get(), false);
  EXPECT_EQ(&root->child(0), a.get());
  EXPECT_THROW(root->child(1), IndexOutOfRange);
  EXPECT_THROW(root->child(-1), IndexOutOfRange);
  // Would put the root under its own child. The call is refused without an exception and the root
  // stays parentless.
  root->setParent(a.get());
  EXPECT_EQ(root->parent(), nullptr);
}

TEST(Find, TagsAndComponentsAmongActiveObjects) {
  std::vector<std::string> journal;
  Runtime rt;
  rt.registerScene("S", [&](Scene& s) {
    // Comes first in the scene and carries the tag, so a search that did not skip inactive objects
    // would return it.
    auto& hidden = s.createObject("hidden", "Player");
    hidden.setActive(false);
    hidden.addComponent<fixtures::Recorder>(&journal, "h");
    auto& holder = s.createObject("holder");
    auto& shown = s.createObject("shown", "Player", &holder);
    shown.addComponent<fixtures::Recorder>(&journal, "s");
    auto& off = s.createObject("off", "Untagged", &shown);
    off.addComponent<fixtures::Recorder>(&journal, "o");
    off.setActive(false);
  });
  rt.loadScene("S");
  Scene& s = *rt.activeScene();
  ASSERT_NE(s.findWithTag("Player"), nullptr);
  EXPECT_EQ(s.findWithTag("Player")->name(), "shown");
  EXPECT_EQ(s.findWithTag("Nothing"), nullptr);
  EXPECT_EQ(&rt.findFirst<fixtures::Recorder>()->object(), s.findWithTag("Player"));
  SceneObject& holder = *s.find("holder");
  // Without inactive objects just the recorder on "shown" counts; with them the one on "off" joins
  // it. The one on "hidden" is outside this hierarchy.
  EXPECT_EQ(holder.getComponentsInChildren<fixtures::Recorder>(false).size(), 1u);
  EXPECT_EQ(holder.getComponentsInChildren<fixtures::Recorder>(true).size(), 2u);
}

// A small family of components: an abstract kind with two classes, and a
// behaviour that also takes an interface that is no component.
class Shape : public ComponentKind<Shape> {};
class Circle : public Cloneable<Circle, Shape> {};
class Square : public Cloneable<Square, Shape> {};
class Named {
 public:
  virtual ~Named() = default;
  virtual std::string label() const = 0;
};
class Badge : public Cloneable<Badge, Behaviour>, public Named {
 public:
  std::string label() const override { return "badge"; }
};

TEST(Components, FoundByTheirClassAndEveryBaseTheyDeclare) {
  auto root = SceneObject::create("root");
  root->addComponent<Badge>();
  auto child = SceneObject::create("child");
  child->setParent(root.get(), false);
  Square& square = child->addComponent<Square>();
  Circle& circle = child->addComponent<Circle>();

  EXPECT_EQ(child->getComponent<Circle>(), &circle);
  // Both components are shapes; the one added first is returned.
  EXPECT_EQ(child->getComponent<Shape>(), &square);
  // Looks at the object itself only: the parent's Badge is a Behaviour but is found through
  // getComponentInParent.
  EXPECT_EQ(child->getComponent<Behaviour>(), nullptr);
  EXPECT_EQ(child->getComponent<Component>(), &square);
  EXPECT_EQ(root->getComponentsInChildren<Shape>().size(), 2u);
  EXPECT_EQ(root->getComponentsInChildren<Circle>().size(), 1u);
  EXPECT_EQ(child->getComponentInParent<Badge>(), root->getComponent<Badge>());
  EXPECT_EQ(child->getComponentInParent<Behaviour>(), root->getComponent<Badge>());
  ASSERT_NE(root->getComponent<Named>(), nullptr);
  EXPECT_EQ(root->getComponent<Named>()->label(), "badge");
  EXPECT_EQ(as<Square>(static_cast<Component*>(&circle)), nullptr);
  EXPECT_EQ(as<Shape>(static_cast<Component*>(nullptr)), nullptr);

  // Copies are found as their originals are.
  ObjectPtr copy = root->cloneHierarchy();
  EXPECT_NE(copy->getComponent<Badge>(), nullptr);
  EXPECT_EQ(copy->getComponentsInChildren<Shape>().size(), 2u);
  EXPECT_NE(copy->child(0).getComponent<Circle>(), nullptr);
}

TEST(Components, NameTheirClassForLogLines) {
  std::vector<std::string> journal;
  auto object = SceneObject::create("object");
  EXPECT_EQ(object->addComponent<Square>().typeName(), "(anonymous namespace)::Square");
  EXPECT_EQ(object->addComponent<fixtures::Recorder>(&journal, "r").typeName(), "engine::fixtures::Recorder");
}

// A template whose behaviour points at a part of itself and at an outside object.
class Pointer : public Cloneable<Pointer, Behaviour> {
 public:
  Ref<SceneObject> part;
  Ref<SceneObject> outside;
  Ref<Pointer> self;
  // Each Ref that may point into the template has to be passed here, or it would not be redirected
  // to the copy's own part. Passing one that points outside leaves it as it was.
  void remapRefs(const RefRemap& remap) override {
    remap(part);
    remap(outside);
    remap(self);
  }
};

TEST(Templates, CopiesPointAtTheirOwnPartsAndKeepOutsideReferences) {
  auto outside = SceneObject::create("outside");
  auto tmpl = SceneObject::create("Gate", "ChangeWord");
  auto part = SceneObject::create("Part");
  part->setParent(tmpl.get(), false);
  part->setLocalPosition({0, 1, 0});
  auto& pointer = tmpl->addComponent<Pointer>();
  pointer.part = Ref<SceneObject>(part);
  pointer.outside = Ref<SceneObject>(outside);
  pointer.self = &pointer;

  Runtime rt;
  SceneObject* parent = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    parent = &s.createObject("Level");
    parent->setPosition({0, 0, -10});
  });
  rt.loadScene("S");
  SceneObject& copy = rt.instantiate(*tmpl, parent, {2, 0, -20}, identityRotation());
  expectNear(copy.position(), {2, 0, -20});
  // The given position is a world one: z -20 under a parent at -10 leaves -10 locally.
  expectNear(copy.localPosition(), {2, 0, -10});
  EXPECT_EQ(copy.tag(), "ChangeWord");
  EXPECT_EQ(copy.parent(), parent);
  auto* p = copy.getComponent<Pointer>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->part.get(), &copy.child(0));
  EXPECT_EQ(p->self.get(), p);
  EXPECT_EQ(p->outside.get(), outside.get());
  // The part keeps its local offset of 1 on y below the copy.
  expectNear(copy.child(0).position(), {2, 1, -20});
  // The template is untouched and gets no calls.
  EXPECT_EQ(pointer.part.get(), part.get());
  // The template was never added to a scene, so it is not live even though nothing switched it
  // off.
  EXPECT_FALSE(pointer.isActiveAndEnabled());
  EXPECT_TRUE(p->isActiveAndEnabled());
}

TEST(Destroy, ImmediateDestroyTakesEffectWithinTheCall) {
  std::vector<std::string> journal;
  Runtime rt;
  SceneObject* root = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    root = &s.createObject("root");
    s.createObject("child", "Untagged", root).addComponent<fixtures::Recorder>(&journal, "c");
  });
  rt.loadScene("S");
  // Starts the recorder, and the clear below drops its opening calls, so the journal holds just
  // what the destruction causes.
  rt.frame(0.1f);
  journal.clear();
  Ref<SceneObject> ref(root);
  root->destroyImmediate();
  // The reference is empty before another frame has run, unlike after destroy(), which waits for
  // the end of the frame.
  EXPECT_FALSE(ref);
  EXPECT_EQ(journal, (std::vector<std::string>{"c.disable", "c.destroy"}));
  EXPECT_TRUE(rt.activeScene()->roots().empty());
  rt.frame(0.1f);
}

TEST(Destroy, FreedBetweenFramesTheNextFrameAndTheEndOfTheRuntimeTouchNothingFreed) {
  // Under AddressSanitizer a behaviour left in the scene's lists after its
  // memory went shows as a use after free.
  std::vector<std::string> journal;
  // Declared after the journal and so destroyed before it: recorders still alive when the runtime
  // ends hold a pointer to the journal.
  Runtime rt;
  SceneObject* doomed = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    doomed = &s.createObject("doomed");
    doomed->addComponent<fixtures::Recorder>(&journal, "d");
    s.createObject("kept").addComponent<fixtures::Recorder>(&journal, "k");
  });
  rt.loadScene("S");
  rt.frame(0.1f);
  doomed->destroyImmediate();
  // Releases the memory now instead of at the end of a frame, so the next frame starts with the
  // object really gone.
  rt.freeDestroyed();
  journal.clear();
  rt.frame(0.1f);
  // No first-frame call for "k", which started in the frame before the destruction.
  EXPECT_EQ(journal, (std::vector<std::string>{"k.frame", "k.after"}));
}

}  // namespace
