/*
 * Supplies the GLSL text for instanced meshes and screen-space UI quads, and declares the function
 * that builds a program from a vertex and fragment pair. The mesh sources have no version line, so
 * they need one of the two headers passed to linkProgram; that choice also selects the glyph
 * variant. The UI sources carry their own version line and go without a header. Attribute
 * locations are fixed in the text, so vertex buffer setup has to match these numbers.
 */
#pragma once
// GLSL ES 3.00 sources of the renderer's programs.

namespace engine {

// Compiles and links a program, each source after `header` when given; 0
// (logged) on failure.
unsigned linkProgram(const char* vertexSource, const char* fragmentSource, const char* header = nullptr);

namespace shaders {

// Both mesh programs share these sources; the glyph-stamp program is
// compiled with DECAL defined. Each is prefixed with kMeshHeader.
inline constexpr const char* kMeshHeader = "#version 300 es\n";
// The version directive has to come before the define, so both travel in one header string.
inline constexpr const char* kDecalHeader = "#version 300 es\n#define DECAL 1\n";

// Each matrix arrives as column vectors in consecutive locations, since an attribute holds at most
// four components. The normal matrix is supplied ready-made, so nothing is inverted here.
// uCameraForward must be unit length for vDepth to be a distance: facing (0,0,1) from the origin,
// the point (3,4,10) has depth 10.
inline constexpr const char* kMeshVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec3 aNormal0;
layout(location = 8) in vec3 aNormal1;
layout(location = 9) in vec3 aNormal2;
layout(location = 10) in vec4 aColour;
layout(location = 11) in vec4 aAtlasRect;
layout(location = 12) in vec4 aGlyphBox;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColour;
// Depth along the view axis: linear across a triangle, so fog is exact.
out float vDepth;
#ifdef DECAL
out vec4 vAtlasRect;
out vec4 vGlyphBox;
#endif
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  vUv = aUv;
  vColour = aColour;
  vDepth = dot(world.xyz - uCameraPosition, uCameraForward);
#ifdef DECAL
  vAtlasRect = aAtlasRect;
  vGlyphBox = aGlyphBox;
#endif
  gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kMeshFragment = R"(
precision highp float;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColour;
in float vDepth;
#ifdef DECAL
in vec4 vAtlasRect;
in vec4 vGlyphBox;
#endif
uniform vec3 uLightDirection;
uniform vec3 uLightColour;
uniform vec3 uAmbient;
uniform vec3 uFogColour;
uniform vec2 uFog;
uniform sampler2D uTexture;
uniform int uTextureMode;
uniform int uUnlit;
out vec4 fragColour;
void main() {
  vec4 colour = vColour;
#ifdef DECAL
  vec2 g = (vUv - vGlyphBox.xy) / vGlyphBox.zw;
  if (g.x < 0.0 || g.y < 0.0 || g.x > 1.0 || g.y > 1.0) discard;
  colour.a *= texture(uTexture, vAtlasRect.xy + g * vAtlasRect.zw).r;
#else
  if (uTextureMode == 1) colour *= texture(uTexture, vUv);
#endif
  if (colour.a < 0.004) discard;
  vec3 rgb = colour.rgb;
  if (uUnlit == 0) {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    rgb *= uAmbient + uLightColour * diffuse;
  }
  float fog = clamp((vDepth - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  fragColour = vec4(mix(rgb, uFogColour, fog), colour.a);
}
)";

// The UI pass: screen-space quads in pixels, y down from the top-left.
inline constexpr const char* kUiVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
void main() {
  vUv = aUv;
  vColour = aColour;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The id test uses alpha after tinting, so an opaque texel tinted to alpha 0.4 leaves no id.
// Survivors get alpha 1 so blending by source alpha cannot mix two ids.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uTexture;
// 1: the texture is a glyph atlas holding coverage in its one channel.
uniform int uCoverage;
// 1: the object-id pass: solid where the picture is, nothing elsewhere.
uniform int uIdPass;
out vec4 fragColour;
void main() {
  vec4 t = texture(uTexture, vUv);
  vec4 c = uCoverage == 1 ? vec4(vColour.rgb, vColour.a * t.r) : vColour * t;
  if (uIdPass == 1) {
    if (c.a < 0.5) discard;
    c = vec4(vColour.rgb, 1.0);
  }
  fragColour = c;
}
)";

}  // namespace shaders
}  // namespace engine
