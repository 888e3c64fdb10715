// The quorvel mark and name, as the sign-in and start-up screens show it.
export function Logo({ className = "", style }: { className?: string; style?: Record<string, string> }) {
  return (
    <div class={`brand ${className}`} style={style} role="img" aria-label="quorvel">
      <svg class="brand-mark" viewBox="0 0 32 32" aria-hidden="true">
        <rect width="32" height="32" rx="8" fill="#2a7f78" />
        <path d="M16 7a9 9 0 1 0 5.3 16.3l3 3 2-2-3-3A9 9 0 0 0 16 7zm0 3.2a5.8 5.8 0 1 1 0 11.6 5.8 5.8 0 0 1 0-11.6z" fill="#ffffff" />
      </svg>
      <span class="brand-name" aria-hidden="true">
        quorvel
      </span>
    </div>
  );
}
