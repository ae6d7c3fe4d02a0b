/* Emblem aura: a moving light behind the emblem (WebGL, hardware only), plus
   a slow float and a spring tilt toward the pointer on the emblem's body.
   The emblem itself is never redrawn; everything here only adds light and
   moves the body with a transform inside the figure's fixed square.
   Publishes window.DivineLogoAura. Never logs. */
(function () {
  "use strict";

  var MOTES = 40;
  var TILT_LIMIT = 6; // degrees on each axis
  var STIFFNESS = 38;
  var DAMPING = 9;
  var STEP = 1 / 60; // fixed spring step per frame
  var FLOAT_MAX_PX = 8;
  var FLOAT_SHARE = 0.018;
  var FALLBACK_HEIGHT = 300;
  var MAX_PIXEL_RATIO = 2;
  var STILL_T = 4;
  var OFF_SCREEN_MARGIN = "80px";
  var SOFTWARE_RENDERER = /SwiftShader|llvmpipe|softpipe|Software|Basic Render|Microsoft Basic/i;
  var REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

  var engines = new WeakMap();

  var QUAD_VS = [
    "attribute vec2 a_pos;",
    "varying vec2 v_pos;",
    "void main() {",
    "  v_pos = a_pos;",
    "  gl_Position = vec4(a_pos, 0.0, 1.0);",
    "}"
  ].join("\n");

  // Time grows without bound while the page stays open, so the fragment
  // stages ask for high precision where the device has it.
  var FRAGMENT_PRECISION = [
    "#ifdef GL_FRAGMENT_PRECISION_HIGH",
    "precision highp float;",
    "#else",
    "precision mediump float;",
    "#endif"
  ].join("\n");

  // smoothstep with falling edges is written as 1 - smoothstep(rising edges):
  // the same curve, without relying on edge0 > edge1, which GLSL ES leaves
  // undefined.
  var FLARE_FS = FRAGMENT_PRECISION + "\n" + [
    "varying vec2 v_pos;",
    "uniform float u_t;",
    "uniform vec2 u_aspect;",
    "void main() {",
    "  vec2 q = v_pos * u_aspect;",
    "  float d = length(q);",
    "  float a = atan(q.y, q.x);",
    "  float pulse = 0.8 + 0.2 * sin(0.9 * u_t);",
    "  float rays = pow(abs(cos(9.0 * a + 0.05 * u_t)), 28.0) * 0.55",
    "             + pow(abs(cos(14.0 * a - 0.03 * u_t + 1.3)), 40.0) * 0.35;",
    "  float reach = (1.0 - smoothstep(0.42, 1.0, d)) * smoothstep(0.18, 0.5, d);",
    "  float corona = exp(-7.0 * d * d) * 0.30;",
    "  float intensity = (rays * reach * (0.55 + 0.45 * sin(0.7 * u_t + 2.0 * a)) * 0.55 + corona) * pulse;",
    "  vec3 colour = mix(vec3(0.96, 0.62, 0.04), vec3(1.0, 0.92, 0.65), clamp(1.0 - d, 0.0, 1.0));",
    "  gl_FragColor = vec4(colour * intensity, intensity);",
    "}"
  ].join("\n");

  var MOTE_VS = [
    "attribute vec3 a_seed;",
    "uniform float u_t;",
    "uniform float u_px;",
    "varying float v_fade;",
    "void main() {",
    "  float life = fract(7.31 * a_seed.x + u_t * (0.025 + 0.03 * a_seed.y));",
    "  float x = (2.0 * a_seed.z - 1.0) * 0.82 + 0.06 * sin(0.35 * u_t + 30.0 * a_seed.x);",
    "  float y = -0.95 + 1.95 * life;",
    "  v_fade = smoothstep(0.0, 0.18, life) * (1.0 - smoothstep(0.7, 1.0, life));",
    "  gl_PointSize = u_px * (2.5 + 5.5 * a_seed.y);",
    "  gl_Position = vec4(x, y, 0.0, 1.0);",
    "}"
  ].join("\n");

  var MOTE_FS = FRAGMENT_PRECISION + "\n" + [
    "varying float v_fade;",
    "void main() {",
    "  float d = length(gl_PointCoord - vec2(0.5));",
    "  float s = 1.0 - smoothstep(0.0, 0.5, d);",
    "  float alpha = s * s * v_fade * 0.85;",
    "  vec3 colour = mix(vec3(0.96, 0.62, 0.04), vec3(1.0, 0.95, 0.75), alpha);",
    "  gl_FragColor = vec4(colour * alpha, alpha);",
    "}"
  ].join("\n");

  function clampTilt(v) {
    return Math.max(-TILT_LIMIT, Math.min(TILT_LIMIT, v));
  }

  function softwareAllowed() {
    return Boolean(window.VMRK_GL_ALLOW_SOFTWARE);
  }

  function compile(gl, type, source) {
    var shader = gl.createShader(type);
    if (!shader) return null;
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    return gl.getShaderParameter(shader, gl.COMPILE_STATUS) ? shader : null;
  }

  function link(gl, vsSource, fsSource, attribute) {
    var vs = compile(gl, gl.VERTEX_SHADER, vsSource);
    var fs = compile(gl, gl.FRAGMENT_SHADER, fsSource);
    var program = vs && fs ? gl.createProgram() : null;
    if (!program) return null;
    gl.attachShader(program, vs);
    gl.attachShader(program, fs);
    gl.bindAttribLocation(program, 0, attribute);
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
    return program;
  }

  function rendererName(gl) {
    var name = String(gl.getParameter(gl.RENDERER) || "");
    if (/^webkit webgl$/i.test(name)) {
      var info = gl.getExtension("WEBGL_debug_renderer_info");
      if (info) name = String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL) || name);
    }
    return name;
  }

  function release(gl, canvas) {
    if (gl) {
      var lose = gl.getExtension("WEBGL_lose_context");
      if (lose) lose.loseContext();
    }
    if (canvas && canvas.parentNode) canvas.parentNode.removeChild(canvas);
  }

  // Returns the drawing state, or null when the figure goes on without light.
  function setUpLight(figure) {
    var canvas = document.createElement("canvas");
    var gl = null;
    try {
      var allowSoftware = softwareAllowed();
      gl = canvas.getContext("webgl", {
        alpha: true,
        premultipliedAlpha: true,
        antialias: false,
        powerPreference: "low-power",
        failIfMajorPerformanceCaveat: !allowSoftware
      });
      if (!gl) return null;
      if (!allowSoftware && SOFTWARE_RENDERER.test(rendererName(gl))) throw new Error("software");

      canvas.className = "divine-emblem__aura";
      canvas.setAttribute("aria-hidden", "true");
      figure.insertBefore(canvas, figure.firstChild);

      var flare = link(gl, QUAD_VS, FLARE_FS, "a_pos");
      var motes = link(gl, MOTE_VS, MOTE_FS, "a_seed");
      if (!flare || !motes) throw new Error("program");

      var quad = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, quad);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      var seeds = new Float32Array(MOTES * 3);
      for (var i = 0; i < seeds.length; i += 1) seeds[i] = Math.random();
      var cloud = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, cloud);
      gl.bufferData(gl.ARRAY_BUFFER, seeds, gl.STATIC_DRAW);

      // Premultiplied, additive light.
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
      gl.enableVertexAttribArray(0);
      if (gl.isContextLost()) throw new Error("lost");

      return {
        gl: gl,
        canvas: canvas,
        flare: {
          program: flare,
          t: gl.getUniformLocation(flare, "u_t"),
          aspect: gl.getUniformLocation(flare, "u_aspect")
        },
        motes: {
          program: motes,
          t: gl.getUniformLocation(motes, "u_t"),
          px: gl.getUniformLocation(motes, "u_px")
        },
        quad: quad,
        cloud: cloud
      };
    } catch (failure) {
      release(gl, canvas);
      return null;
    }
  }

  function startEngine(figure) {
    var media = typeof window.matchMedia === "function" ? window.matchMedia(REDUCED_MOTION) : null;
    var reduced = Boolean(media && media.matches);
    var tilt = { x: 0, y: 0, goalX: 0, goalY: 0, velX: 0, velY: 0 };
    var start = performance.now();
    var pending = 0;
    var pageVisible = document.visibilityState !== "hidden";
    var onScreen = typeof window.IntersectionObserver !== "function";
    var body = figure.querySelector(".divine-emblem__body");
    var zone = figure.closest("[data-divine-zone]") || figure;
    var light = setUpLight(figure);
    var buffer = { width: 0, height: 0, ratio: 0 };
    // The figure's height, kept from the last sizing: reading it in every
    // frame would force a style and layout pass right after the last write.
    var figureHeight = 0;

    function setState() {
      figure.setAttribute("data-aura-state", reduced ? "static" : light ? "ready" : "no-webgl");
    }

    function running() {
      return !reduced && pageVisible && onScreen;
    }

    // Returns whether the drawing buffer's size or pixel ratio changed.
    function size() {
      var ratio = Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
      figureHeight = figure.clientHeight;
      var width = Math.max(1, Math.round(figure.clientWidth * ratio));
      var height = Math.max(1, Math.round(figureHeight * ratio));
      if (width === buffer.width && height === buffer.height && ratio === buffer.ratio) return false;
      buffer.width = width;
      buffer.height = height;
      buffer.ratio = ratio;
      if (light) {
        light.canvas.width = width;
        light.canvas.height = height;
        light.gl.viewport(0, 0, width, height);
      }
      return true;
    }

    function drawLight(t) {
      if (!light) return;
      var gl = light.gl;
      var w = buffer.width;
      var h = buffer.height;
      gl.clearColor(0, 0, 0, 0);
      gl.clear(gl.COLOR_BUFFER_BIT);

      gl.useProgram(light.flare.program);
      gl.bindBuffer(gl.ARRAY_BUFFER, light.quad);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      gl.uniform1f(light.flare.t, t);
      if (w >= h) gl.uniform2f(light.flare.aspect, w / h, 1);
      else gl.uniform2f(light.flare.aspect, 1, h / w);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);

      gl.useProgram(light.motes.program);
      gl.bindBuffer(gl.ARRAY_BUFFER, light.cloud);
      gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 0, 0);
      gl.uniform1f(light.motes.t, t);
      gl.uniform1f(light.motes.px, buffer.ratio * Math.max(0.8, Math.min(w, h) / buffer.ratio / 420));
      gl.drawArrays(gl.POINTS, 0, MOTES);
    }

    function advanceSpring() {
      tilt.velX += (STIFFNESS * (tilt.goalX - tilt.x) - DAMPING * tilt.velX) * STEP;
      tilt.x += tilt.velX * STEP;
      tilt.velY += (STIFFNESS * (tilt.goalY - tilt.y) - DAMPING * tilt.velY) * STEP;
      tilt.y += tilt.velY * STEP;
    }

    function frame() {
      pending = 0;
      var t = reduced ? STILL_T : (performance.now() - start) / 1000;
      advanceSpring();
      if (!reduced && body) {
        var lift = Math.sin(1.1 * t) * Math.min(FLOAT_MAX_PX, (figureHeight || FALLBACK_HEIGHT) * FLOAT_SHARE);
        body.style.transform = "translate3d(0px, " + lift.toFixed(2) + "px, 0px) rotateX(" +
          tilt.x.toFixed(3) + "deg) rotateY(" + tilt.y.toFixed(3) + "deg)";
      }
      drawLight(t);
      if (running()) pending = window.requestAnimationFrame(frame);
    }

    function wake() {
      if (running() && !pending) pending = window.requestAnimationFrame(frame);
    }

    function sleep() {
      if (pending) window.cancelAnimationFrame(pending);
      pending = 0;
    }

    function follow() {
      if (running()) wake();
      else sleep();
    }

    function onPointerMove(event) {
      if (reduced) return;
      var box = figure.getBoundingClientRect();
      var halfWidth = box.width / 2 || 1;
      var halfHeight = box.height / 2 || 1;
      var nx = (event.clientX - (box.left + halfWidth)) / halfWidth;
      var ny = (event.clientY - (box.top + halfHeight)) / halfHeight;
      tilt.goalY = clampTilt(nx * TILT_LIMIT);
      tilt.goalX = clampTilt(-ny * TILT_LIMIT);
      wake();
    }

    function onPointerLeave() {
      tilt.goalX = 0;
      tilt.goalY = 0;
      if (!reduced) wake();
    }

    function onResize() {
      if (!size()) return;
      if (reduced) drawLight(STILL_T);
      else wake();
    }

    function onMotionPreference() {
      reduced = Boolean(media.matches);
      setState();
      if (reduced) {
        sleep();
        if (body) body.style.transform = "";
        drawLight(STILL_T);
      } else {
        wake();
      }
    }

    if (light) {
      light.canvas.addEventListener("webglcontextlost", function (event) {
        event.preventDefault();
        var canvas = light && light.canvas;
        light = null;
        if (canvas && canvas.parentNode) canvas.parentNode.removeChild(canvas);
        figure.setAttribute("data-aura-state", "no-webgl");
      });
    }

    setState();

    zone.addEventListener("pointermove", onPointerMove, { passive: true });
    zone.addEventListener("pointerleave", onPointerLeave, { passive: true });
    if (media) {
      if (typeof media.addEventListener === "function") media.addEventListener("change", onMotionPreference);
      else if (typeof media.addListener === "function") media.addListener(onMotionPreference);
    }
    document.addEventListener("visibilitychange", function () {
      pageVisible = document.visibilityState !== "hidden";
      follow();
    });
    if (typeof window.ResizeObserver === "function") {
      new window.ResizeObserver(onResize).observe(figure);
    } else {
      window.addEventListener("resize", onResize);
    }
    if (!onScreen) {
      new window.IntersectionObserver(function (entries) {
        onScreen = entries[entries.length - 1].isIntersecting;
        follow();
      }, { rootMargin: OFF_SCREEN_MARGIN }).observe(figure);
    }

    size();
    frame();
  }

  function mount(figure) {
    if (engines.has(figure)) return;
    engines.set(figure, true);
    try {
      startEngine(figure);
    } catch (failure) {
      // The figure keeps its halo and emblem, standing still.
    }
  }

  function mountAll(root) {
    var scope = root && typeof root.querySelectorAll === "function" ? root : document;
    if (scope !== document && typeof scope.matches === "function" && scope.matches("[data-divine-emblem]")) {
      mount(scope);
    }
    var figures = scope.querySelectorAll("[data-divine-emblem]");
    for (var i = 0; i < figures.length; i += 1) mount(figures[i]);
  }

  window.DivineLogoAura = Object.freeze({ mountAll: mountAll });

  // The halo and the emblem are plain markup and need nothing from here; the light joins
  // them once the page has painted, so starting WebGL (a driver to load, shaders to
  // compile) never holds back the first picture. Where paints cannot be observed, the
  // engines start when the document has been parsed. The observer asks for buffered
  // entries too: a timeline that hides its entries from getEntriesByType (a faked
  // clock does) must not leave the light unstarted when the paint came first.
  function afterFirstPaint(start) {
    var observer;
    try {
      var types = window.PerformanceObserver && PerformanceObserver.supportedEntryTypes;
      if (!types || types.indexOf("paint") < 0) throw new Error("no paint timing");
      if (performance.getEntriesByType("paint").length > 0) {
        start();
        return;
      }
      observer = new PerformanceObserver(function () {
        observer.disconnect();
        start();
      });
      observer.observe({ type: "paint", buffered: true });
    } catch (unobservable) {
      if (observer) observer.disconnect();
      start();
    }
  }

  function startAll() {
    afterFirstPaint(function () { mountAll(); });
  }

  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", startAll);
  } else {
    startAll();
  }
})();
