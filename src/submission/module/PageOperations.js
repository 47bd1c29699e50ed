// Page operations of the submission module. Every function here runs inside the page
// (in a world of its own), finds forms, fields and links in the live document and its
// same-origin frames, and acts on what it found. Found elements are kept in a table of
// handles for the later calls of the same document; a handle is a small integer, -1 when
// nothing was found. Link searches hand every candidate back to the program, which
// matches the texts itself and then asks for the chosen handle.
(function () {
  if (window.__orlinda)
    return;
  var found = [];

  function keep(element) {
    found.push(element);
    return found.length - 1;
  }

  function handle(h) {
    var element = found[h];
    if (!element)
      throw new Error("stale handle");
    return element;
  }

  function isReady(doc) {
    var state = String(doc.readyState || "");
    return state === "interactive" || state === "complete" || state === "max";
  }

  // The document, then each frame's document in the order of the frame elements,
  // depth first; frames of other origins cannot be entered and are passed over.
  function walkDocuments(doc, visit) {
    if (visit(doc))
      return true;
    var frames = doc.querySelectorAll("iframe, frame");
    for (var i = 0; i < frames.length; ++i) {
      var inner = null;
      try {
        inner = frames[i].contentDocument;
      } catch (e) {
        inner = null;
      }
      if (inner && walkDocuments(inner, visit))
        return true;
    }
    return false;
  }

  function attribute(element, name) {
    var value = element.getAttribute(name);
    return value === null ? "" : String(value);
  }

  function hostOf(address) {
    try {
      return new URL(address, document.baseURI).host.toLowerCase();
    } catch (e) {
      return "";
    }
  }

  window.__orlinda = {
    // The first form whose name equals name exactly (empty: a form without a name) and,
    // when action is given, whose action contains it. Answers the handle, the host of
    // the document that holds the form and the host the form posts to.
    findForm: function (name, action) {
      var result = { handle: -1, documentHost: "", actionHost: "" };
      walkDocuments(document, function (doc) {
        if (!isReady(doc))
          return false;
        for (var i = 0; i < doc.forms.length; ++i) {
          var form = doc.forms[i];
          var formAction = form.getAttribute("action") === null ? "" : String(form.action);
          if (attribute(form, "name") !== name)
            continue;
          if (action !== "" && formAction.indexOf(action) < 0)
            continue;
          result.handle = keep(form);
          result.documentHost = hostOf(doc.URL);
          result.actionHost = hostOf(formAction || doc.URL);
          return true;
        }
        return false;
      });
      return result;
    },

    // The first element of the form, by index, whose name equals name exactly.
    findFormField: function (formHandle, name) {
      var form = handle(formHandle);
      for (var i = 0; i < form.elements.length; ++i) {
        if (attribute(form.elements[i], "name") === name)
          return keep(form.elements[i]);
      }
      return -1;
    },

    // The first input element of this document only whose name equals name exactly.
    findInputByName: function (name) {
      var all = document.getElementsByTagName("*");
      for (var i = 0; i < all.length; ++i) {
        if (all[i].tagName.toLowerCase() === "input" && attribute(all[i], "name") === name)
          return keep(all[i]);
      }
      return -1;
    },

    // Every link of the document and its frames in search order, with the text the search
    // compares: "href" the address, "text" the visible text, "id" the id.
    links: function (kind) {
      var result = [];
      walkDocuments(document, function (doc) {
        if (!isReady(doc) || !doc.body)
          return false;
        var anchors = doc.body.getElementsByTagName("a");
        for (var i = 0; i < anchors.length; ++i) {
          var a = anchors[i];
          var text;
          if (kind === "href")
            text = a.getAttribute("href") === null ? "" : String(a.href);
          else if (kind === "text")
            text = String(a.innerText || "");
          else
            text = String(a.id || "");
          result.push({ handle: keep(a), text: text });
        }
        return false;
      });
      return result;
    },

    setValue: function (h, value) { handle(h).value = value; return true; },
    setChecked: function (h, flag) { handle(h).checked = flag; return true; },
    click: function (h) { handle(h).click(); return true; },
    submit: function (h) { handle(h).submit(); return true; },
    scrollIntoView: function (h) { handle(h).scrollIntoView(false); return true; },
    // The browser reads the integer 65535 as the colour 0x00FFFF: no red, full green and blue.
    mark: function (h) { handle(h).style.backgroundColor = "#00ffff"; return true; },
    readyState: function () { return String(document.readyState || ""); }
  };
})();
