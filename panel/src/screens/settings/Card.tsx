// Pieces shared by the Settings screen's cards.
import type { ComponentChildren } from "preact";

export function Card({ id, title, children }: { id: string; title: string; children: ComponentChildren }) {
  return (
    <section class="card" aria-labelledby={id}>
      <h2 class="card-heading" id={id}>
        {title}
      </h2>
      {children}
    </section>
  );
}

export function Warning({ children }: { children: ComponentChildren }) {
  return (
    <div class="warning-box" role="alert">
      {children}
    </div>
  );
}
