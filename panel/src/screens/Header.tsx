// The panel screen's header: the practice switcher or the signed-in account, and
// the overflow menu.
import { useRef, useState } from "preact/hooks";
import { PERSONAL, type Profile } from "../account/state";
import { Avatar } from "./Avatar";
import { HeaderMenu } from "./HeaderMenu";
import { Icon } from "./icons";

/** What the header shows of the account state. */
export interface HeaderAccount extends Profile {
  practice: string | null;
  practices: readonly { id: string; name: string }[];
}

export interface HeaderProps {
  account: HeaderAccount | null;
  onSelectPractice(practiceId: string): void;
  onSignOut(): void;
}

export function Header({ account, onSelectPractice, onSignOut }: HeaderProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const anchor = useRef<HTMLDivElement>(null);
  const practices = account?.practices ?? [];
  const shownName = account?.displayName || account?.email || null;

  return (
    <header class="header panel-header">
      {practices.length > 0 ? (
        <select
          class="practice-select"
          aria-label="Practice"
          value={account?.practice ?? PERSONAL}
          onChange={(event) => onSelectPractice(event.currentTarget.value)}
        >
          <option value={PERSONAL}>Personal</option>
          {practices.map((practice) => (
            <option key={practice.id} value={practice.id}>
              {practice.name}
            </option>
          ))}
        </select>
      ) : shownName !== null && account ? (
        <span class="account-chip" title={account.email || account.displayName || undefined}>
          <Avatar url={account.avatarUrl} displayName={account.displayName} email={account.email} />
          <span class="visually-hidden">Signed in as </span>
          <span class="account-name">{shownName}</span>
        </span>
      ) : (
        <span class="header-spacer" />
      )}
      <div class="menu-anchor" ref={anchor}>
        <button
          type="button"
          class="icon-button menu-button"
          aria-label="Menu"
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          onClick={() => setMenuOpen((open) => !open)}
        >
          <Icon name="moreHoriz" size={20} />
        </button>
        {menuOpen && (
          <HeaderMenu account={account} anchor={anchor} onClose={() => setMenuOpen(false)} onSignOut={onSignOut} />
        )}
      </div>
    </header>
  );
}
