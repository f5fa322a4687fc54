// Paths as scripts and events give them: the names from the root down joined by "/", where a
// name's own "/" is written "\/" and its "\" as "\\", so that every path names one node. Links
// spell each name percent-encoded on its own instead. People see names as they are.

export function escapeName(name) {
  return name.replace(/[\\/]/g, (c) => "\\" + c);
}

export function joinPath(names) {
  return names.map(escapeName).join("/");
}

// The names a path holds, or null when it is not one (a "\" before anything but "/" or "\").
export function splitPath(path) {
  const names = [];
  let name = "";
  for (let i = 0; i < path.length; i++) {
    const c = path[i];
    if (c === "\\") {
      const next = path[i + 1];
      if (next !== "/" && next !== "\\") return null;
      name += next;
      i++;
    } else if (c === "/") {
      names.push(name);
      name = "";
    } else {
      name += c;
    }
  }
  names.push(name);
  return names;
}

// A link's fragment (without "#") for these names, and back; null for one that is not one.
export function fragmentOf(names) {
  return names.map((n) => encodeURIComponent(n)).join("/");
}

export function namesOfFragment(fragment) {
  try {
    return fragment.split("/").map((part) => decodeURIComponent(part));
  } catch {
    return null;
  }
}

// The names joined for people, without doubling a "/" that a name already ends with (a
// folder scanned from "/" shows as "/usr/lib", not "//usr/lib").
export function displayPath(names) {
  let text = "";
  names.forEach((name, i) => {
    if (i > 0 && !text.endsWith("/")) text += "/";
    text += name;
  });
  return text;
}
