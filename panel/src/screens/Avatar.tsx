// The account's picture, or its initial when there is none or it fails to load.
import { useState } from "preact/hooks";

// Remembered for the page's life, so a broken picture is not asked for again.
const failedPictures = new Set<string>();

export function initialOf(displayName: string | null, email: string | null): string {
  const source = displayName?.trim() || email?.trim() || "";
  return source.charAt(0).toUpperCase();
}

export function Avatar({
  url,
  displayName,
  email,
}: {
  url: string | null;
  displayName: string | null;
  email: string | null;
}) {
  const [, setFailures] = useState(0);
  if (url && !failedPictures.has(url)) {
    return (
      <img
        class="avatar"
        src={url}
        alt=""
        referrerpolicy="no-referrer"
        onError={() => {
          failedPictures.add(url);
          setFailures((count) => count + 1);
        }}
      />
    );
  }
  return (
    <span class="avatar avatar-initial" aria-hidden="true">
      {initialOf(displayName, email)}
    </span>
  );
}
