// Runs in every frame of the player page (cross-origin frames included) in the application's isolated
// world: the page's own scripts can neither see these functions nor read this source.
//
// Out: each frame reports its media element's state through the console, signed with the secret the
// program put into this source (the console is the one channel every frame reaches and no page can
// read). In: the program calls the top frame's control function with the target document's token, and
// the top frame posts the command straight to that document's window, which it learnt from the
// document's announcement (a message posted to the top window, whose event names its source). Nothing
// passes through the frames between: a srcdoc or about:blank frame runs none of this script, so a page
// listening there would see whatever passed. Each document makes its own random token and tells it only
// in the signed console line and in its announcement to the top window; this world's message listener,
// registered before any page script runs, swallows both kinds of message before the page's listeners
// would see them, so a page can neither drive the video through this path nor learn a token to try.
(function (secret) {
  'use strict';
  if (globalThis.__velmoraPlayerControl) return;

  const words = new Uint32Array(4);
  crypto.getRandomValues(words);
  const documentToken = Array.from(words, (w) => w.toString(16).padStart(8, '0')).join('');
  const tag = 'velmora-player ' + secret + ' ';
  const isTop = window === window.top;
  let media = null;
  let announced = false;

  // Tells the top frame where this document is, before its first report reaches the program.
  function announce() {
    if (announced || isTop) return;
    announced = true;
    try {
      window.top.postMessage({velmoraPlayerHello: documentToken}, '*');
    } catch (e) {}
  }

  function report(event) {
    announce();
    const state = {doc: documentToken, event: event, top: window === window.top};
    if (media) {
      state.position = media.currentTime;
      state.duration = Number.isFinite(media.duration) ? media.duration : 0;
      state.paused = media.paused;
      state.ended = media.ended;
      state.rate = media.playbackRate;
      state.ready = media.readyState;
      state.volume = media.muted ? 0 : media.volume;
    }
    console.log(tag + JSON.stringify(state));
  }

  // Media events do not bubble; a capturing listener on the document sees those of every element.
  for (const name of ['loadedmetadata', 'canplay', 'play', 'playing', 'pause', 'ended', 'seeked',
                      'ratechange', 'durationchange', 'timeupdate', 'emptied', 'volumechange']) {
    document.addEventListener(name, (event) => {
      if (!(event.target instanceof HTMLVideoElement)) return;
      media = event.target;
      report(name);
    }, true);
  }

  const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

  function apply(command) {
    const video = media || document.querySelector('video');
    if (!video) return;
    media = video;
    const value = Number(command.value);
    if (!Number.isFinite(value)) return;
    switch (command.name) {
      case 'seek':
        if (value >= 0) video.currentTime = value;
        break;
      case 'seekBy': {
        // From the element's own time: reports lag, and presses in a row must add up.
        const end = Number.isFinite(video.duration) ? video.duration : Infinity;
        video.currentTime = clamp(video.currentTime + value, 0, end);
        break;
      }
      case 'play': video.play().catch(() => {}); break;
      case 'pause': video.pause(); break;
      case 'toggle':
        if (video.paused || video.ended) video.play().catch(() => {});
        else video.pause();
        break;
      case 'rate':
        if (value > 0) video.playbackRate = value;
        break;
      case 'rateBy':
        // Steps of a quarter from the nearest quarter, kept between 0.5 and 3.
        video.playbackRate = clamp(Math.round(video.playbackRate * 4) / 4 + value, 0.5, 3);
        break;
      case 'volumeBy':
        video.muted = false;
        video.volume = clamp(Math.round((video.volume + value) * 20) / 20, 0, 1);
        break;
      case 'report': report('report'); break;
    }
  }

  function isEditable(element) {
    if (!element) return false;
    if (element.isContentEditable) return true;
    const name = element.localName;
    if (name === 'textarea' || name === 'select') return true;
    return name === 'input' && !['button', 'checkbox', 'radio', 'range', 'submit', 'reset', 'image',
                                 'file', 'color'].includes(element.type);
  }

  // Whether the user is typing in this document tells the program to leave the player keys to it.
  for (const name of ['focusin', 'focusout']) {
    document.addEventListener(name, () => {
      console.log(tag + JSON.stringify({doc: documentToken, editing: isEditable(document.activeElement)}));
    }, true);
  }

  // The largest frame on screen: where a page without a video of its own plays it.
  function largestFrame() {
    let best = null;
    let bestArea = 0;
    for (const frame of document.querySelectorAll('iframe, frame')) {
      const box = frame.getBoundingClientRect();
      const area = box.width * box.height;
      if (area > bestArea) {
        best = frame;
        bestArea = area;
      }
    }
    return best;
  }

  // F goes to the page, since only a key the page receives lets it ask for fullscreen; this world's
  // listener runs first and keeps it from the page's own handlers, so one press acts once.
  window.addEventListener('keydown', (event) => {
    if (event.key !== 'f' && event.key !== 'F') return;
    if (event.ctrlKey || event.altKey || event.metaKey || isEditable(event.target)) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    const target = media || document.querySelector('video') || largestFrame();
    if (target) target.requestFullscreen().catch(() => {});
  }, true);

  // Top frame only: the windows of the documents that announced themselves, by token, and the commands
  // for a document whose announcement is still on its way. Both bounded: a page can announce too.
  const windows = new Map();
  const waiting = new Map();
  const kMaxDocuments = 64;
  const kMaxWaiting = 16;

  function post(target, command) {
    try {
      target.postMessage(command, '*');
    } catch (e) {}
  }

  window.addEventListener('message', (event) => {
    const message = event.data;
    if (!message || typeof message !== 'object') return;
    if (typeof message.velmoraPlayerHello === 'string') {
      event.stopImmediatePropagation();
      const token = message.velmoraPlayerHello;
      if (!isTop || !event.source || windows.has(token) || windows.size >= kMaxDocuments) return;
      windows.set(token, event.source);
      for (const command of waiting.get(token) || []) post(event.source, command);
      waiting.delete(token);
      return;
    }
    if (typeof message.velmoraPlayer !== 'string') return;
    event.stopImmediatePropagation();
    // Commands come only from the top frame's script, straight to the document they name.
    if (isTop || event.source !== window.top || message.velmoraPlayer !== documentToken) return;
    apply({name: String(message.name), value: message.value});
  }, true);

  globalThis.__velmoraPlayerControl = (token, name, value) => {
    const command = {velmoraPlayer: token, name: name, value: value};
    if (token === documentToken) {
      apply(command);
      return;
    }
    const target = windows.get(token);
    if (target) {
      post(target, command);
      return;
    }
    if (!waiting.has(token) && waiting.size >= kMaxDocuments) return;
    const queue = waiting.get(token) || [];
    if (queue.length < kMaxWaiting) queue.push(command);
    waiting.set(token, queue);
  };
})
