// Keeps every file of the game, so it starts with no network after the first visit.
// scripts/make-web-site writes the build's version and file list in place of the markers.
"use strict";
var VERSION = "titlequiz-@VERSION@";
var FILES = @FILES@;

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(VERSION).then(function (cache) {
    // no-cache: the files of this build, not what an HTTP cache kept of an older one.
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: "no-cache" }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf("titlequiz-") === 0 && k !== VERSION; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method !== "GET") return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // The page under any query (?script= in tests) and the folder's address are index.html.
  var scope = new URL(self.registration.scope);
  var path = url.pathname === scope.pathname ? "index.html" : url.pathname.slice(scope.pathname.length);
  if (FILES.indexOf(path) < 0) return;
  event.respondWith(caches.open(VERSION).then(function (cache) {
    return cache.match(path).then(function (hit) {
      return hit || fetch(request).then(function (response) {
        if (response.ok) cache.put(path, response.clone());
        return response;
      });
    });
  }));
});
