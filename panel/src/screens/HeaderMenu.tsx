// The header's overflow menu: links, "Change shortcut", the patient-confirmation
// switch, "Sign out" and the version footer.
import type { ComponentChildren, RefObject } from "preact";
import { useEffect, useState } from "preact/hooks";
import type { Profile } from "../account/state";
import { useServices } from "../app/services";
import { CONFIRM_FIRST_INSERT_KEY } from "../storage/keys";
import { panelLinks } from "../settings/links";
import { Avatar } from "./Avatar";
import { Icon, type IconName } from "./icons";
import { MenuFooter } from "./MenuFooter";

interface HeaderMenuProps {
  /** Who is signed in, shown at the top of the menu. */
  account: Profile | null;
  /** The button and the menu: a press inside it is not "outside". */
  anchor: RefObject<HTMLElement>;
  onClose(): void;
  onSignOut(): void;
}

export function HeaderMenu({ account, anchor, onClose, onSignOut }: HeaderMenuProps) {
  const { native, config, sendMessage, state } = useServices();
  const links = panelLinks(config);

  useEffect(() => {
    const onPointerDown = (event: Event) => {
      const target = event.target as Node | null;
      if (!target || !anchor.current?.contains(target)) onClose();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown, true);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [onClose]);

  // Every choice closes the menu first, then acts.
  const choose = (act: () => unknown) => () => {
    onClose();
    act();
  };
  const open = (url: string) => () => {
    native.openExternal(url).catch(() => undefined);
  };
  const name = account?.displayName || account?.email || null;

  return (
    <div class="menu" role="menu" aria-label="Menu">
      {account && name !== null && (
        <div class="menu-account" role="none">
          <Avatar url={account.avatarUrl} displayName={account.displayName} email={account.email} />
          <div class="menu-account-text">
            <div class="menu-account-name">{name}</div>
            {account.displayName && account.email && <div class="menu-account-email">{account.email}</div>}
          </div>
        </div>
      )}
      <MenuItem icon="openInNew" onChoose={choose(open(links.webApp))}>
        Open quorvel
      </MenuItem>
      <MenuItem icon="helpOutline" onChoose={choose(open(links.help))}>
        Help
      </MenuItem>
      <MenuItem icon="openInNew" onChoose={choose(open(links.productSite))}>
        {links.productDomain}
      </MenuItem>
      <MenuItem
        icon="keyboard"
        onChoose={choose(() => {
          void sendMessage({ type: "openShortcutSettings" });
        })}
      >
        Change shortcut
      </MenuItem>
      <ConfirmSwitch />
      <MenuItem icon="logout" onChoose={choose(onSignOut)}>
        Sign out
      </MenuItem>
      <MenuFooter
        onChoose={choose(() => {
          state.settingsOpen.value = true;
        })}
      />
    </div>
  );
}

function MenuItem({ icon, onChoose, children }: { icon: IconName; onChoose(): void; children: ComponentChildren }) {
  return (
    <button type="button" role="menuitem" class="menu-item" onClick={onChoose}>
      <Icon name={icon} />
      <span>{children}</span>
    </button>
  );
}

/** "Confirm patient on new pages": read afresh each time the menu opens. */
function ConfirmSwitch() {
  const { storage } = useServices();
  const [checked, setChecked] = useState<boolean | null>(null);

  useEffect(() => {
    let live = true;
    storage.local
      .get(CONFIRM_FIRST_INSERT_KEY)
      .then(
        (stored) => stored[CONFIRM_FIRST_INSERT_KEY] === true,
        () => false,
      )
      .then((value) => {
        if (live) setChecked(value);
      });
    return () => {
      live = false;
    };
  }, []);

  const change = (value: boolean) => {
    setChecked(value);
    storage.local.set({ [CONFIRM_FIRST_INSERT_KEY]: value }).catch(() => undefined);
  };

  return (
    <label class="switch menu-switch">
      <input
        type="checkbox"
        role="menuitemcheckbox"
        checked={checked === true}
        aria-checked={checked === true}
        disabled={checked === null}
        onChange={(event) => change(event.currentTarget.checked)}
      />
      <span class="menu-switch-text">
        <span>Confirm patient on new pages</span>
        <span class="menu-switch-hint">Press the shortcut twice before the first section on each page</span>
      </span>
    </label>
  );
}
